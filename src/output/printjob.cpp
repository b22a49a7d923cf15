/*
 * Reads and writes the stored page setup, a property list in XML, and turns its values into `lp`
 * arguments. SubReadXMLKey does not parse XML: it scans lines for a key line directly followed by
 * a value line, which is the layout pageSetupText writes. So a text written here reads back
 * unchanged. readPageSetup gathers the four keys, scalePercent and lpOptions turn them into
 * options, and lpArguments puts the copy's path last.
 */
#include "output/printjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>

#include <cmath>

namespace PrintJob {

QString printerKey() { return QStringLiteral("com.apple.print.PageFormat.FormattingPrinter"); }
QString paperKey() { return QStringLiteral("PMPPDPaperCodeName"); }
QString orientationKey() { return QStringLiteral("com.apple.print.PageFormat.PMOrientation"); }
QString scalingKey() { return QStringLiteral("com.apple.print.PageFormat.PMScaling"); }

namespace {

// Only the start of the line is compared, letter case ignored, so a self-closing "<string/>" is
// not a value line.
bool isValueLine(QStringView line)
{
    for (const QLatin1String start : {QLatin1String("<string>"), QLatin1String("<integer>"), QLatin1String("<real>")})
        if (line.startsWith(start, Qt::CaseInsensitive))
            return true;
    return false;
}

// Trace "<string>A4</string>": the first ">" is at 7 and the second at 18, so the slice is
// "A4</string", which the "</" cut below turns into "A4".
QString valueOf(QStringView line)
{
    const qsizetype first = line.indexOf(u'>');
    const qsizetype second = line.indexOf(u'>', first + 1);
    QStringView part = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
    // The slice up to the second ">" still holds the closing tag, so it is cut at "</".
    const qsizetype end = part.indexOf(u"</");
    if (end >= 0)
        part = part.left(end);
    return part.trimmed().toString();
}

} // namespace

QString SubReadXMLKey(const QString &text, const QString &key)
{
    // The text is split on "\n" only; a trailing "\r" is removed by trimmed() below.
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    const QString keyLine = QStringLiteral("<key>") + key + QStringLiteral("</key>");
    // The loop stops one line short of the end, so a key on the last line has no value and is
    // passed over.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].trimmed().compare(keyLine, Qt::CaseInsensitive) != 0)
            continue;
        // Only the line directly after the key counts; a blank line between them means no value,
        // and the search goes on to later key lines.
        const QStringView next = lines[i + 1].trimmed();
        if (isValueLine(next))
            return valueOf(next);
    }
    return QString();
}

PageSetup readPageSetup(const QString &text)
{
    // Each lookup scans the whole text again; a key that is missing gives "".
    return PageSetup{SubReadXMLKey(text, printerKey()), SubReadXMLKey(text, paperKey()),
                     SubReadXMLKey(text, orientationKey()), SubReadXMLKey(text, scalingKey())};
}

QString pageSetupText(const PageSetup &setup)
{
    // Values are inserted as given, with no escaping, so SubReadXMLKey, which leaves entities as
    // written, gives them back unchanged.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n");
    // Each entry writes a key line and then a value line, each indented by one tab and ended by
    // "\n", which is the pairing SubReadXMLKey looks for.
    const auto entry = [&text](const QString &key, const QString &kind, const QString &value) {
        text += QStringLiteral("\t<key>") + key + QStringLiteral("</key>\n");
        text += QStringLiteral("\t<") + kind + QLatin1Char('>') + value + QStringLiteral("</") + kind
                + QStringLiteral(">\n");
    };
    entry(printerKey(), QStringLiteral("string"), setup.printer);
    entry(paperKey(), QStringLiteral("string"), setup.paper);
    entry(orientationKey(), QStringLiteral("integer"), setup.orientation);
    entry(scalingKey(), QStringLiteral("real"), setup.scaling);
    text += QStringLiteral("</dict>\n</plist>\n");
    return text;
}

QString setupFilePath(const QString &appFolder)
{
    // An empty folder gives "", so no path relative to the working directory is built.
    if (appFolder.isEmpty())
        return QString();
    return QDir(appFolder).filePath(QStringLiteral("PrintSetup.plist"));
}

QString readSetupFile(const QString &path)
{
    // A folder or a missing path gives "" before any open is tried.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Decoded as UTF-8, the encoding that pageSetupText declares.
    return QString::fromUtf8(file.readAll());
}

QString printerCaption(const QString &printer)
{
    // replace() changes the string in place, so it works on a copy of the argument.
    QString caption = printer;
    return caption.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString scalePercent(const QString &scaling)
{
    // Only the exact text "1" means no option; "1.0" still goes on to give "100".
    if (scaling == QLatin1String("1"))
        return QString();
    bool ok = false;
    const double factor = scaling.toDouble(&ok);
    // "0.9" gives 90 and "1.25" gives 125; an unreadable value becomes 0, which the check below
    // refuses, as does "0.004", which rounds to 0.
    const double percent = ok ? std::round(factor * 100.0) : 0.0;
    if (!std::isfinite(percent) || percent < 1.0)
        return QString();
    return QString::number(qint64(percent));
}

// Ten significant digits in 'g' form drop trailing zeros: 100 gives 1.0, written "1", and 33 gives
// "0.33".
QString scalingFactor(int percent) { return QString::number(percent / 100.0, 'g', 10); }

QStringList lpOptions(const PageSetup &setup, bool fit)
{
    QStringList options;
    if (!setup.printer.isEmpty())
        options << QStringLiteral("-d") << setup.printer;
    if (!setup.paper.isEmpty())
        options << QStringLiteral("-o") << QStringLiteral("media=") + setup.paper;
    // The stored "1" and "2" are mapped to IPP's orientation-requested values 3 (portrait) and 4
    // (landscape).
    if (setup.orientation == QLatin1String("1"))
        options << QStringLiteral("-o") << QStringLiteral("orientation-requested=3");
    else if (setup.orientation == QLatin1String("2"))
        options << QStringLiteral("-o") << QStringLiteral("orientation-requested=4");
    const QString percent = scalePercent(setup.scaling);
    if (!percent.isEmpty())
        options << QStringLiteral("-o") << QStringLiteral("scaling=") + percent;
    if (fit)
        options << QStringLiteral("-o") << QStringLiteral("fitplot");
    return options;
}

// The path is one list element with no shell in between, so its blanks and quotes need no
// escaping.
QStringList lpArguments(const QStringList &options, const QString &path) { return options + QStringList{path}; }

} // namespace PrintJob
