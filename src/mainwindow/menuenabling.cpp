/*
 * Turns a snapshot of the main window (an Input) into on/off states for the File and Help menu
 * items, and builds the entries of the folder and category submenus. states() works out a few
 * shared conditions once and combines them item by item. The submenu builders order the folders
 * through Book::menuOrder and check the entry that matches the single selected row's value, with
 * letter case ignored.
 */
#include "mainwindow/menuenabling.h"

#include "navigation/book.h"

namespace MenuEnabling {

namespace {

bool sameText(const std::optional<QString> &selected, const QString &text)
{
    // An empty optional matches nothing, so no entry is checked unless a value was passed for one
    // selected row.
    return selected && selected->compare(text, Qt::CaseInsensitive) == 0;
}

} // namespace

bool singleRow(const Input &in) { return in.selCount == 1 && in.listIndex != -1; }

QVector<QPair<QString, bool>> states(const Input &in)
{
    const bool any = in.selCount > 0;
    const bool listPage = in.page == 0;
    // Backup, restore and sync need the file open and not held. For example, an open archive
    // during a text-index rebuild gives false.
    const bool fileFree = in.archiveOpen && !in.archiveBusy;
    // A write now would go to a closed file, or to one about to be replaced.
    const bool writable = !in.fileStep;
    return {
        {QStringLiteral("HelpResetMSG"), in.dontDisplayMSG},
        {QStringLiteral("FichierTags"), any && writable},
        // Also when the list lost the focus (to the menu bar, after a menu
        // closed with Escape): its own pass does not run then.
        {QStringLiteral("FichierDisplay"), singleRow(in) && listPage},
        {QStringLiteral("EditPrefs"), true},
        {QStringLiteral("FichierExport"), any && listPage},
        {QStringLiteral("FichierCategory"), any && listPage && writable},
        {QStringLiteral("FichierTypeDoc"), any && listPage && writable},
        {QStringLiteral("FichierPrint"), any && listPage},
        {QStringLiteral("FichierGroup"), in.selCount > 1 && in.selCount < 24 && listPage && writable},
        {QStringLiteral("FichierAdd"), in.buttonAdd && writable},
        {QStringLiteral("FichierEdit"), in.buttonEdit && writable},
        {QStringLiteral("FichierRemove"), in.buttonDelete && writable},
        {QStringLiteral("FichierBackup"), fileFree},
        {QStringLiteral("FichierRestore"), fileFree},
        {QStringLiteral("FichierSync"), fileFree},
        {QStringLiteral("FichierEmptyTrash"), in.archiveOpen && writable},
    };
}

QVector<Entry> folderEntries(const QStringList &order, const QMap<QString, QString> &names,
                             const std::optional<QString> &selectedCode)
{
    QVector<Entry> entries;
    for (const QString &code : Book::menuOrder(order, names))
        entries.append({names.value(code), code, sameText(selectedCode, code)});
    return entries;
}

QVector<Entry> categoryEntries(const QStringList &categories, const QString &removeText,
                               const std::optional<QString> &selectedCategory)
{
    QVector<Entry> entries;
    // A blank first category counts as no list, so neither the categories nor the separator and
    // remove entry appear.
    if (categories.isEmpty() || categories.first().isEmpty())
        return entries;
    for (const QString &category : categories)
        entries.append({category, QStringLiteral("CAT"), sameText(selectedCategory, category)});
    entries.append({QStringLiteral("-"), QString(), false});
    entries.append({removeText, QStringLiteral("DELCAT"), false});
    return entries;
}

} // namespace MenuEnabling
