/*
 * Maps folder codes to numbers, IDs and display names over the main window's dictionaries, and
 * builds the folder menus' order and colour palette. The numeric value codeValue reads from a
 * code's leading digits drives isUserFolder, folderId, defaultName and firstFreeCode. folderText
 * may write a default name back into the dictionary it is given.
 */
#include "navigation/book.h"

#include "kit/languages.h"

namespace Book {

int codeValue(const QString &code)
{
    int i = 0;
    const QString text = code.trimmed();
    // Only ASCII digits count, so any other digit ends the run, and a code such as "IN" reads as
    // 0.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    // At most nine digits are parsed so the value fits an int: "123456789012" reads as 123456789.
    return i == 0 ? 0 : text.left(std::min(i, 9)).toInt();
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A round trip through the value: "7" gives "07", "007" gives "07" and "IN" gives "00". None of
// these equals its input, so only the two-digit form passes.
bool isUserFolder(const QString &code) { return !code.isEmpty() && code == twoDigits(codeValue(code)); }

qint64 folderId(const QString &code) { return codeValue(code) + 5; }

QString defaultName(const QString &code, const QString &lang)
{
    // Built-in codes match in any letter case, so "in" gives the invoices name.
    const QString c = code.toUpper();
    if (c == QLatin1String("IN"))
        return Languages::text(Languages::Cons_Invoices, lang);
    if (c == QLatin1String("RE"))
        return Languages::text(Languages::Cons_Receipts, lang);
    if (c == QLatin1String("WA"))
        return Languages::text(Languages::Cons_Warranty, lang);
    if (c == QLatin1String("DO"))
        return Languages::text(Languages::Cons_Documents, lang);
    if (c == QLatin1String("US"))
        return Languages::text(Languages::Cons_Option, lang);
    return Languages::text(Languages::Cons_NewFolder, lang) + QLatin1Char(' ') + twoDigits(codeValue(code));
}

QString firstFreeCode(const QMap<QString, QString> &book)
{
    for (int i = 1; i <= 64; ++i) {
        const QString code = twoDigits(i);
        if (!book.contains(code))
            return code;
    }
    return {};
}

QString folderText(QMap<QString, QString> &book, const QString &code, const QString &lang)
{
    const auto held = book.constFind(code);
    if (held != book.constEnd() && !held.value().trimmed().isEmpty())
        return held.value();
    const QString name = defaultName(code, lang);
    // Only an entry already held is overwritten, because book[code] on a missing code would insert
    // it.
    if (held != book.constEnd())
        book[code] = name;
    return name;
}

bool folderOption(const QMap<QString, int> &options, const QString &code) { return options.value(code, 0) > 0; }

qint64 folderValue(const QMap<QString, int> &options, const QString &code) { return options.value(code, 0); }

bool nameInUse(const QMap<QString, QString> &book, const QString &name)
{
    for (const QString &held : book)
        if (held.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList menuOrder(const QStringList &order, const QMap<QString, QString> &book)
{
    QStringList codes;
    for (const QString &code : order)
        if (book.contains(code) && !codes.contains(code))
            codes << code;
    // QMap iterates in sorted key order, which decides where the remaining codes fall.
    for (auto it = book.cbegin(); it != book.cend(); ++it)
        if (!codes.contains(it.key()))
            codes << it.key();
    return codes;
}

QVector<PaletteEntry> palette(const QString &lang)
{
    QVector<PaletteEntry> entries;
    for (int n = 1; n <= 25; ++n)
        entries.append(
            {Languages::text(Languages::Cons_Color, lang) + QStringLiteral("  ") + QString::number(n), 4 * (n - 1)});
    entries.append({QStringLiteral("-"), -1});
    for (int n = 1; n <= 5; ++n)
        entries.append({Languages::text(Languages::Cons_Grayscale, lang) + QStringLiteral("  ") + QString::number(n),
                        127 + 20 * (n - 1)});
    return entries;
}

std::optional<int> paletteIndexOfCode(int code)
{
    if (code >= 0 && code <= 96 && code % 4 == 0)
        return code / 4;
    // Grey indexes start at 26 because the hues take 0..24 and the separator takes 25. For
    // example, 207 gives 26 + 80/20 = 30.
    if (code >= 127 && code <= 207 && (code - 127) % 20 == 0)
        return 26 + (code - 127) / 20;
    return std::nullopt;
}

} // namespace Book
