/*
 * Looks up interface texts in per-language tables and builds captions from them. A language code
 * is cut to its lowercase prefix, and its table is read from ":/translations/<code>.txt" on first
 * use and then cached for the rest of the run. A lookup falls back to the French default when the
 * key is missing or its text is empty.
 */
#include "kit/languages.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <map>

namespace Languages {
namespace {

using Table = QHash<QString, QString>;

// A translation file holds one "key<TAB>text" per line; "\\r" in a text
// stands for its carriage return. Lines without a tab are ignored.
Table readTable(const QString &code)
{
    Table table;
    QFile file(QStringLiteral(":/translations/%1.txt").arg(code));
    // A missing resource gives an empty table. That table is cached like any other, so every
    // lookup in that language returns the French defaults.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString all = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(all).split(u'\n')) {
        // Drops the carriage return of a CRLF line end. An escaped "\\r" inside the text is a
        // separate two-character sequence, handled below.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf(u'\t');
        // A tab at index 0 means an empty key, so the line is skipped just like a line with no tab
        // at all (-1).
        if (tab <= 0)
            continue;
        QString value = line.mid(tab + 1).toString();
        value.replace(QLatin1String("\\r"), QLatin1String("\r"));
        // A later line with the same key replaces the earlier one.
        table.insert(line.left(tab).toString(), value);
    }
    return table;
}

const Table &tableFor(const QString &code)
{
    // std::map keeps its elements in place when others are inserted, so the references returned
    // here stay valid for the whole run.
    static std::map<QString, Table> tables;
    auto it = tables.find(code);
    if (it == tables.end())
        it = tables.emplace(code, readTable(code)).first;
    return it->second;
}

// Every text lookup passes here: no pattern is compiled for it.
QString normalised(const QString &lang)
{
    QString code = lang.isEmpty() ? currentLanguage() : lang.toLower();
    const auto separator = std::find_if(code.cbegin(), code.cend(), [](QChar c) { return c == u'_' || c == u'-'; });
    const qsizetype cut = separator - code.cbegin();
    // Cuts only at a separator inside the code: "fr_CH" and "EN-us" give "fr" and "en". A leading
    // separator (cut 0) or none at all (cut == size) keeps the whole code, so "_x" stays "_x".
    return cut > 0 && cut < code.size() ? code.left(cut) : code;
}

} // namespace

QString currentLanguage()
{
    return QLocale().language() == QLocale::English ? QStringLiteral("en") : QStringLiteral("fr");
}

bool installToolkitTranslation(QTranslator &translator, const QString &lang)
{
    const QString code = normalised(lang);
    // English is the toolkit's built-in language, so nothing is loaded and the call counts as
    // done.
    if (code == QLatin1String("en"))
        return true;
    if (!translator.load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Qt only registers the translator and does not own it, so it must outlive its installation.
    return QCoreApplication::installTranslator(&translator);
}

QString text(const QString &key, const QString &frenchDefault, const QString &lang)
{
    const Table &table = tableFor(normalised(lang));
    const auto it = table.constFind(key);
    // An empty text in the table counts as missing, so a blank table line keeps the French.
    return it == table.constEnd() || it->isEmpty() ? frenchDefault : *it;
}

QString text(const Text &entry, const QString &lang)
{
    const Table &table = tableFor(normalised(lang));
    // fromRawData wraps the entry's characters without copying them. The returned default shares
    // those characters, so they must outlive it; the string literals of the constants do.
    const auto it = table.constFind(QString::fromRawData(entry.key.data(), entry.key.size()));
    if (it == table.constEnd() || it->isEmpty())
        return QString::fromRawData(entry.french.data(), entry.french.size());
    return *it;
}

QString fillFirst(const QString &text, QStringView placeholder, const QString &value)
{
    QString result = text;
    const qsizetype at = result.indexOf(placeholder);
    // indexOf gives 0 for an empty placeholder, so without this check the value would be put in
    // front of the text.
    if (at >= 0 && !placeholder.isEmpty())
        result.replace(at, placeholder.size(), value);
    return result;
}

QString fillEvery(const QString &text, QStringView placeholder, const QString &value)
{
    // With an empty placeholder, replace would insert the value around every character.
    if (placeholder.isEmpty())
        return text;
    QString result = text;
    return result.replace(placeholder.toString(), value);
}

QString totalsCaption(qint64 selectedRows, qint64 listRows, const QString &lang)
{
    if (selectedRows > 0) {
        const QString caption = selectedRows > 1 ? Languages::text(Cons_Selecteds, lang)
                                                 : Languages::text(Cons_Selected, lang);
        return fillFirst(caption, u"$$", QString::number(selectedRows));
    }
    // Rows 0 and 1 both take the singular: totalsCaption(0, 1) gives "Trouvé 1 entrée pour un
    // total de".
    const QString caption = listRows < 2 ? Languages::text(Cons_Found, lang) : Languages::text(Cons_Founds, lang);
    return fillFirst(caption, u"$$", QString::number(listRows));
}

QString fileSize(qint64 bytes, const QLocale &locale, const QString &lang)
{
    if (bytes < 1000)
        return QString::number(bytes) + u' ' + Languages::text(Cons_Bytes, lang);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto scaled = [&](double unit, const QString &name) {
        return plain.toString(double(bytes) / unit, 'f', 1) + u' ' + name;
    };
    // The unit is chosen on the raw byte count, before rounding. 999999 is under 1000000, so it is
    // shown as 999.999 rounded to one decimal.
    if (bytes < 1000000)
        return scaled(1e3, Languages::text(Cons_KB, lang));
    if (bytes < 1000000000)
        return scaled(1e6, Languages::text(Cons_MB, lang));
    return scaled(1e9, Languages::text(Cons_GB, lang));
}

QString totalLine(const QString &currencyCode, const QString &lang)
{
    return fillFirst(Languages::text(Cons_TotalUSD, lang), u"USD", currencyCode) + QStringLiteral(" :");
}

QString dataAnalysisMsg(const QString &companyCaption, const QString &categoryCaption, const QString &lang)
{
    return fillEvery(fillEvery(Languages::text(Cons_DataAnalysisMsg, lang), u"$$", companyCaption), u"##",
                     categoryCaption);
}

QString lineBreaks(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace Languages
