#include "navigation/book.h"

#include "archive/database.h"
#include "kit/languages.h"

#include <QSet>

namespace Book {

int codeValue(const QString &code)
{
    int i = 0;
    const QString text = code.trimmed();
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    return i == 0 ? 0 : text.left(std::min(i, 9)).toInt();
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

bool isUserFolder(const QString &code) { return !code.isEmpty() && code == twoDigits(codeValue(code)); }

qint64 folderId(const QString &code) { return codeValue(code) + 5; }

QString defaultName(const QString &code, const QString &lang)
{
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
    if (code >= 127 && code <= 207 && (code - 127) % 20 == 0)
        return 26 + (code - 127) / 20;
    return std::nullopt;
}

std::optional<QVector<ArchiveSchema::Folder>> readFolders(Database &db)
{
    auto set = db.SQLSelect(QStringLiteral("SELECT ID,* FROM Book ORDER BY Name"));
    if (!set)
        return std::nullopt;
    QVector<ArchiveSchema::Folder> folders;
    for (; !set->atEnd(); set->MoveNext()) {
        ArchiveSchema::Folder f;
        f.id = int(set->integer(QStringLiteral("ID")));
        f.name = set->text(QStringLiteral("Name"));
        f.typ = set->text(QStringLiteral("Typ"));
        f.option = int(set->integer(QStringLiteral("Option")));
        f.total = set->boolean(QStringLiteral("Total"));
        f.color = int(set->integer(QStringLiteral("Color")));
        folders.append(f);
    }
    return folders;
}

WriteResult saveFolders(Database &db, const QMap<QString, QString> &book, const QMap<QString, int> &options,
                        const QMap<QString, bool> &totals)
{
    QSet<QString> codes;
    for (auto it = book.constBegin(); it != book.constEnd(); ++it)
        codes.insert(it.key());
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        codes.insert(it.key());
    for (auto it = totals.constBegin(); it != totals.constEnd(); ++it)
        codes.insert(it.key());
    return runInSavepoint(db, QStringLiteral("nav_save_book"), [&] {
        for (const QString &code : codes) {
            if (book.contains(code)
                && !db.SQLExecute(QStringLiteral("UPDATE Book SET Name=? WHERE Typ=?"), {book.value(code), code}))
                return false;
            if (options.contains(code)
                && !db.SQLExecute(QStringLiteral("UPDATE Book SET Option=? WHERE Typ=?"),
                                  {qint64(options.value(code)), code}))
                return false;
            if (totals.contains(code)
                && !db.SQLExecute(QStringLiteral("UPDATE Book SET Total=? WHERE Typ=?"), {totals.value(code), code}))
                return false;
        }
        return true;
    });
}

WriteResult deleteFolder(Database &db, const QString &code)
{
    return runInSavepoint(db, QStringLiteral("nav_delete_book"), [&] {
        return db.SQLExecute(QStringLiteral("DELETE FROM Book WHERE Typ=?"), {code})
            && db.SQLExecute(QStringLiteral("UPDATE Item SET Typ='' WHERE Typ=?"), {code});
    });
}

WriteResult updateColor(Database &db, const QString &code, int colorCode)
{
    // Only the first row of the code, as the folder reader keeps one per code.
    return runInSavepoint(db, QStringLiteral("nav_book_color"), [&] {
        return db.SQLExecute(QStringLiteral("UPDATE Book SET Color=? WHERE rowid="
                                            "(SELECT rowid FROM Book WHERE Typ=? LIMIT 1)"),
                             {qint64(colorCode), code});
    });
}

WriteResult addFolder(Database &db, const ArchiveSchema::Folder &folder)
{
    return runInSavepoint(db, QStringLiteral("nav_add_book"), [&] {
        return db.InsertRecord(QStringLiteral("Book"), {{QStringLiteral("ID"), qint64(folder.id)},
                                                        {QStringLiteral("Name"), folder.name},
                                                        {QStringLiteral("Typ"), folder.typ},
                                                        {QStringLiteral("Option"), qint64(folder.option)},
                                                        {QStringLiteral("Total"), folder.total},
                                                        {QStringLiteral("Color"), qint64(folder.color)}});
    });
}

bool nameTaken(Database &db, const QString &name)
{
    auto set = db.SQLSelect(QStringLiteral("SELECT ID FROM Book WHERE Name=?"), {name});
    return set && !set->atEnd() && !set->text(0).isEmpty();
}

std::optional<qint64> recordCount(Database &db, const QString &code)
{
    auto set = db.SQLSelect(QStringLiteral("SELECT count(*) FROM Item WHERE Not ToDel AND Typ=?"), {code});
    if (!set || set->atEnd())
        return std::nullopt;
    return set->integer(0);
}

} // namespace Book
