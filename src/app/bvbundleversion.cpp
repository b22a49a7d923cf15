/*
 * Fills the four version texts from the text of a property list. The default constructor goes
 * through fromFile, which reads the file as UTF-8 and passes the text to fromText; fromText's
 * private constructor runs parse. parse first takes ShortVersion and NonRelease from the keys, in
 * the order they appear in the text. It then derives FullVersion and LightVersion from those two.
 */
#include "app/bvbundleversion.h"

#include <QFile>
#include <QStringList>

// Assigns the whole record built by fromFile, so all four texts come from parse.
BVBundleVersion::BVBundleVersion()
{
    *this = fromFile(QStringLiteral(":/Info.plist"));
}

BVBundleVersion::BVBundleVersion(FromText, const QString &plistText)
{
    parse(plistText);
}

BVBundleVersion BVBundleVersion::fromText(const QString &plistText)
{
    return BVBundleVersion(FromText{}, plistText);
}

BVBundleVersion BVBundleVersion::fromFile(const QString &path)
{
    QFile file(path);
    QString text;
    // A file that cannot be opened leaves the text empty; parse then finds no key, and only
    // LightVersion gets a value, ".".
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    return fromText(text);
}

namespace {

// Field n (from 1) of a text split at "."; a missing field is empty.
QString field(const QStringList &fields, int n)
{
    // With fields {"4"}, field(fields, 2) is empty, so "4" yields ShortVersion "4." later on.
    return n <= fields.size() ? fields.at(n - 1) : QString();
}

} // namespace

void BVBundleVersion::parse(const QString &plistText)
{
    // Each piece holds one key and the text up to the next "<key>", so the "<string>" found below
    // belongs to that key. A key whose value is no string gets an empty value.
    const QStringList pieces = plistText.split(QStringLiteral("<key>"));
    // The text before the first "<key>" is no key.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const qsizetype keyEnd = piece.indexOf(QStringLiteral("</key>"));
        const QString key = keyEnd < 0 ? piece : piece.left(keyEnd);

        QString value;
        const qsizetype open = piece.indexOf(QStringLiteral("<string>"));
        if (open >= 0) {
            // 8 is the length of "<string>".
            const qsizetype start = open + 8;
            const qsizetype close = piece.indexOf(QStringLiteral("</string>"), start);
            // A value with no closing tag takes the rest of its piece.
            value = close < 0 ? piece.mid(start) : piece.mid(start, close - start);
        }

        if (key == QLatin1String("CFBundleVersion")) {
            const QStringList fields = value.split(u'.');
            // For "4.6.0.3.160" the first three fields give "4.6.0" and the last gives "160"; the
            // fourth field, "3", is dropped.
            if (fields.size() == 5 || fields.size() == 4) {
                ShortVersion = (fields.at(0) + u'.' + fields.at(1) + u'.' + fields.at(2)).trimmed();
                NonRelease = fields.last().trimmed();
            } else {
                NonRelease = value.trimmed();
            }
        } else if (key == QLatin1String("CFBundleShortVersionString") && !value.isEmpty()
                   && ShortVersion.isEmpty()) {
            // Only fills an empty ShortVersion. A four- or five-field CFBundleVersion that comes
            // later still overwrites it.
            ShortVersion = value.trimmed();
        }
    }

    if (!ShortVersion.isEmpty()) {
        FullVersion = ShortVersion + QStringLiteral(" (") + NonRelease + u')';
    } else if (!NonRelease.isEmpty()) {
        // NonRelease "4.6.1" gives ShortVersion "4.6" and FullVersion "4.6.1".
        const QStringList fields = NonRelease.split(u'.');
        ShortVersion = field(fields, 1) + u'.' + field(fields, 2);
        FullVersion = NonRelease;
    }
    const QStringList fields = ShortVersion.split(u'.');
    // ShortVersion "4.6.0" gives "4.6"; an empty ShortVersion gives ".".
    LightVersion = field(fields, 1) + u'.' + field(fields, 2);
}
