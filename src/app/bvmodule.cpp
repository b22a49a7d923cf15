#include "app/bvmodule.h"

#include "app/forms.h"

#include <QDate>
#include <QFile>

namespace BVModule {

namespace {

// What each lower-case character of U+00A0..U+00FF folds to; 0 keeps it.
constexpr char16_t latin1Fold[96] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, u'"', 0, 0, 0, 0, // U+00A0..U+00AF: «
    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, u'"', 0, 0, 0, 0, // U+00B0..U+00BF: »
    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,    0, 0, 0, 0, // upper case: lowered before
    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,    0, 0, 0, 0,
    u'a', 0,    u'a', 0,    u'a', u'a', u'a', u'c', // à á â ã ä å æ ç
    u'e', u'e', u'e', u'e', u'i', 0,    u'i', u'i', // è é ê ë ì í î ï
    0,    u'n', 0,    0,    u'o', u'o', u'o', 0,    // ð ñ ò ó ô õ ö ÷
    0,    u'u', 0,    u'u', u'u', 0,    0,    u'y', // ø ù ú û ü ý þ ÿ
};

constexpr char16_t kDrop = 0xFFFF;

// The fold of a character from U+0100 on: kDrop, a replacement, or 0 to keep it.
constexpr char16_t foldWide(char16_t c)
{
    switch (c) {
    case 0x0153: return u'o';                                               // œ
    case 0x0308:                                                            // combining diaeresis
    case 0x02BC: case 0x2018: case 0x2019: case 0x201A: case 0x201B: return kDrop; // ʼ ‘ ’ ‚ ‛
    case 0x201C: case 0x201D: case 0x201E: case 0x201F:                     // “ ” „ ‟
    case 0x2039: case 0x203A: return u'"';                                  // ‹ ›
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: // ‐ ‑ ‒ – — ―
    case 0x2212: return u'-';                                               // −
    default: return 0;
    }
}

} // namespace

QString SubStringReplace(const QString &text)
{
    // One pass over the lowered text equals the ordered passes: the pairs
    // "ae", "oe", "ue" never overlap one another (their first letters are
    // no "e") and what they leave never forms a later pair; they are tested
    // on the raw neighbour, before any accent, apostrophe or diaeresis is
    // dropped, so "àe" and "a'e" stay two letters as in the ordered passes;
    // every accented letter folds to a plain letter no later step touches,
    // and every quote or dash to a mark no step touches.
    const QString lowered = text.toLower();
    const qsizetype size = lowered.size();
    const QChar *in = lowered.constData();
    QString result(size, Qt::Uninitialized);
    QChar *out = result.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        if (c < 0x00A0) {
            if ((c == u'a' || c == u'o' || c == u'u') && i + 1 < size && in[i + 1].unicode() == u'e') {
                out[length++] = QChar(c);
                ++i;
            } else if (c != u'\'') {
                out[length++] = QChar(c);
            }
        } else if (c <= 0x00FF) {
            const char16_t folded = latin1Fold[c - 0x00A0];
            out[length++] = QChar(folded ? folded : c);
        } else if (const char16_t folded = foldWide(c)) {
            // U+0308 is one UTF-16 unit, the UTF-8 bytes CC 88.
            if (folded != kDrop)
                out[length++] = QChar(folded);
        } else {
            out[length++] = QChar(c);
        }
    }
    result.truncate(length);
    return result;
}

QString SubFileType(const QByteArray &firstBytes)
{
    static const struct { const char *letters; const char *type; } groups[] = {
        {"png", "image/png"}, {"gif", "image/gif"}, {"tif", "image/tiff"},
        {"pic", "image/pict"}, {"pdf", "application/pdf"}, {"bm", "image/x-bmp"},
    };
    const QByteArray lower = firstBytes.toLower();
    for (const auto &group : groups) {
        if (lower.contains(group.letters))
            return QString::fromLatin1(group.type);
    }
    // A TIFF header holds none of the letters; naming it a JPEG would make
    // its page unreadable wherever the type picks the reader.
    if (firstBytes.startsWith(QByteArray("II*\0", 4)) || firstBytes.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("image/tiff");
    return QStringLiteral("image/jpeg");
}

QString GetDateSep(const QLocale &locale)
{
    // Day, month and year are equal, so the order of the fields does not
    // matter. Arabic short dates mark their separators with direction marks.
    const QString text = Forms::shortDate(QDate(12, 12, 12), locale);
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isDigit(c) && QChar::category(c) != QChar::Other_Format)
            return QString::fromUcs4(&c, 1);
    }
    return QString();
}

void SHdelete(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
}

} // namespace BVModule
