/*
 * Builds the two summary files from the selected list rows and writes them. values() turns a row
 * into eleven fields, and text() joins them with tabs, one line per row. html() puts the fields
 * from the second one on into table cells under a fixed head. write() then stores the two byte
 * arrays one after the other. Because building and writing are separate, the bytes exist before
 * the folder is touched.
 */
#include "output/exportsummary.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "app/forms.h"

namespace ExportSummary {

namespace {

// A value on one line of the text file: tabs and line breaks become blanks.
QString oneField(QString value)
{
    // U+2028 and U+2029, the Unicode line and paragraph separators, are blanked as well, so no
    // viewer breaks a line inside a field.
    for (const QChar c : {QChar(u'\t'), QChar(u'\r'), QChar(u'\n'), QChar(0x2028), QChar(0x2029)})
        value.replace(c, QLatin1Char(' '));
    return value;
}

QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        // Only these four are replaced; every other character, accents included, goes in unchanged
        // under the page's UTF-8 charset.
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

const char kHead[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r"
                     "       \"http://www.w3.org/TR/html4/strict.dtd\">\r"
                     "<html>\r"
                     "<head>\r"
                     "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\r"
                     "<title>Brovik Kartovex export</title>\r"
                     "</head>\r"
                     "<body>\r"
                     "\r"
                     "<h1>Brovik Kartovex export: $date$</h1>\r"
                     "\r"
                     "<table border=\"1\" rules=\"groups\" width=\"100%\">\r"
                     "  <thead>\r"
                     "    <tr>\r";

QString writeOne(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // A file in place that may not be written is locked: it stays as it is.
    if (info.exists() && info.isFile() && !info.isWritable())
        return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // On a short write, cancelWriting discards the temporary file and the earlier file stays. Only
    // commit() replaces it.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

QString contractText(const Row &row, const ContractWords &words)
{
    // The date is checked before the state. For example, date cell "d" with state "2" gives
    // ongoingUntil + " d", while an empty date cell gives "" whatever the state.
    const QString &date = row.cells[8];
    if (date.isEmpty())
        return {};
    const QString &state = row.cells[14];
    if (state == QLatin1String("1"))
        return words.ongoing;
    if (state == QLatin1String("2"))
        return words.ongoingUntil + QLatin1Char(' ') + date;
    if (state == QLatin1String("3"))
        return words.toCancel + QLatin1Char(' ') + date;
    if (state == QLatin1String("4"))
        return words.expired;
    return {};
}

QVector<QString> values(const Row &row, const ContractWords &words)
{
    const auto &c = row.cells;
    // Field 6 puts cell 12 before cell 6, two blanks apart: cells "EUR" and "12.50" give "EUR
    // 12.50".
    return {c[0],  c[1], c[2], c[3], c[4], c[5], c[12] + QStringLiteral("  ") + c[6], c[7], contractText(row, words),
            row.folder, row.fileNames};
}

QByteArray text(const Headers &headers, const QVector<Row> &rows, const ContractWords &words)
{
    QString out;
    const auto line = [&out](const QVector<QString> &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += QLatin1Char('\t');
            out += oneField(fields.at(i));
        }
        out += QLatin1Char('\n');
    };
    // The header line also goes through oneField, and every line ends in a single "\n".
    line(QVector<QString>(headers.begin(), headers.end()));
    for (const Row &row : rows)
        line(values(row, words));
    return out.toUtf8();
}

QByteArray html(const Headers &headers, const QVector<Row> &rows, const ContractWords &words,
                const QDateTime &moment, const QLocale &locale)
{
    const QString stamp = Forms::shortDate(moment.date(), locale) + QStringLiteral(" : ")
                          + locale.toString(moment.time(), QLocale::ShortFormat);
    QString out = QString::fromUtf8(kHead);
    out.replace(QLatin1String("$date$"), escaped(stamp));
    // Starting from 1 leaves out the folder code column, so the HTML table has ten columns.
    for (qsizetype i = 1; i < qsizetype(headers.size()); ++i)
        out += QStringLiteral("      <td><b>") + escaped(headers[i]) + QStringLiteral("</b></td>\n");
    out += QStringLiteral("    </tr>\n  </thead>\n<tbody>\n");
    for (const Row &row : rows) {
        const QVector<QString> v = values(row, words);
        out += QStringLiteral("     <tr>\n");
        for (qsizetype i = 1; i < v.size(); ++i) {
            // Every file in the chosen folder: "/" stands for it.
            const QString value = i == 9 && v.at(i).isEmpty() ? QStringLiteral("/") : escaped(v.at(i));
            out += QStringLiteral("      <td>") + value + QStringLiteral("</td>\n");
        }
    }
    out += QStringLiteral("    </tr>\n  </tbody>\n</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

Result<void> write(const QString &folder, const QByteArray &textBytes, const QByteArray &htmlBytes)
{
    const QDir dir(folder);
    // The text file goes first; a failure there returns before the HTML file is touched.
    for (const auto &[name, bytes] : {std::pair{kTextFile, &textBytes}, std::pair{kHtmlFile, &htmlBytes}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const QString error = writeOne(path, *bytes);
        if (!error.isEmpty())
            return Error{QDir::toNativeSeparators(path) + QStringLiteral(": ") + error};
    }
    return {};
}

} // namespace ExportSummary
