/*
 * Holds the preference window's rules as plain functions on values: the resize steps, the blue
 * selected picture, and the currency code checks, plus the drop de-duplication and row moves the
 * currency lists rely on. It also turns the catalogue text into rows and maps the stored settings
 * to popup rows and back.
 */
#include "preferences/prefsrules.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace PrefsRules {

// The height moves by 20 and stops exactly on the target. For example, 90 toward 100 gives {100,
// true}, and 50 toward 100 gives {70, false]. An equal height also gives {target, true}.
HeightStep heightTick(int height, int target)
{
    if (height < target) {
        const int next = height + 20;
        return next > target ? HeightStep{target, true} : HeightStep{next, false};
    }
    const int next = height - 20;
    return next < target ? HeightStep{target, true} : HeightStep{next, false};
}

QImage selectedPicture(const QImage &source)
{
    // The picture is flattened onto white first, so transparent pixels count as white.
    QImage onWhite(source.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    {
        QPainter p(&onWhite);
        p.drawImage(0, 0, source);
    }
    QImage blue(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < onWhite.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(onWhite.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(blue.scanLine(y));
        for (int x = 0; x < onWhite.width(); ++x)
            out[x] = qRgba(12, 122, 254, 255 - qGray(in[x]));
    }
    return blue;
}

QString currencyCode(const QString &text)
{
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{3}$"));
    const QString code = text.trimmed();
    // For example, " usd " gives "USD", while "EURO" and "US1" give an empty string.
    return letters.match(code).hasMatch() ? code.toUpper() : QString();
}

QStringList codesToAppend(const QStringList &rows, const QStringList &dropped)
{
    // Held codes are uppercased, so a row "usd" blocks a dropped "USD". Codes added from this same
    // drop are held as well, so repeats in the drop are added once.
    QSet<QString> held;
    for (const QString &row : rows)
        held.insert(row.toUpper());
    QStringList added;
    for (const QString &text : dropped) {
        const QString code = currencyCode(text);
        if (code.isEmpty() || held.contains(code))
            continue;
        held.insert(code);
        added << code;
    }
    return added;
}

// The start is the target minus the selected rows above it. For example, rows 0 and 1 selected
// with target 4 give 2.
int movedRowsStart(const QList<int> &selected, int target)
{
    int start = target;
    for (int row : selected)
        if (row < target)
            --start;
    return start;
}

QStringList movedRows(const QStringList &rows, const QList<int> &selected, int target)
{
    QStringList moved;
    QStringList rest;
    for (int i = 0; i < rows.size(); ++i)
        (selected.contains(i) ? moved : rest) << rows.at(i);
    QStringList result = rest;
    // The clamp keeps an out-of-range target inside the remaining rows.
    const int at = std::clamp(movedRowsStart(selected, target), 0, int(rest.size()));
    for (int i = 0; i < moved.size(); ++i)
        result.insert(at + i, moved.at(i));
    return result;
}

// The result is false only when every row is selected, so a removal can never empty the list. Zero
// selected of zero rows also gives false.
bool removalAllowed(int selectedRows, int rows) { return selectedRows != rows; }

QVector<QPair<QString, QString>> currencyCatalogue(const QString &text)
{
    QVector<QPair<QString, QString>> rows;
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineEnds)) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Only the first tab splits the line: "EUR\tEuro\tx" gives ("EUR", "Euro\tx"), and a line
        // with no tab gets an empty description. Lines are not trimmed.
        rows.append(tab < 0 ? qMakePair(line, QString()) : qMakePair(line.left(tab), line.mid(tab + 1)));
    }
    return rows;
}

QStringList personalRows(const QStringList &popupRows)
{
    QStringList rows;
    for (const QString &row : popupRows)
        if (row.size() == 3)
            rows << row;
    return rows;
}

std::optional<int> rowForSetting(int value, int rows)
{
    // -1 passes through unchanged, while any other value outside 0 to rows - 1 gives nullopt. For
    // example, 3 with 3 rows gives nullopt.
    if (value == -1 || (value >= 0 && value < rows))
        return value;
    return std::nullopt;
}

// Rows 0 to 2 map to themselves, and every higher row maps to -1.
int mailClientValue(int row) { return row > 2 ? -1 : row; }

std::optional<int> mailClientRow(int value, int rows)
{
    // -1 selects the last row, for example row 4 of 5 rows.
    if (value == -1)
        return rows - 1;
    return rowForSetting(value, rows);
}

} // namespace PrefsRules
