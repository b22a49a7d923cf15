/*
 * Builds the navigation pop-up menus as lists of MenuModel entries whose tags are action keys,
 * some followed by "|" and a number. folderMenu puts the palette colours from colorEntries, the
 * sub-folder options, the total choice and the folder actions into one list. Each checked state
 * comes from a FolderState optional, so an unset value checks no entry. tagKey and tagValue split
 * a chosen tag back into its key and its number.
 */
#include "navigation/navmenus.h"

#include "kit/languages.h"
#include "kit/pictures.h"
#include "navigation/book.h"

namespace NavMenus {

namespace {

using MenuModel::action;
using MenuModel::Entry;
using MenuModel::separator;
using MenuModel::submenu;

} // namespace

// A tag without "|" comes back whole as its key, since section 0 is then the entire string.
QString tagKey(const QString &tag) { return tag.section(QLatin1Char('|'), 0, 0); }

// A missing second section is an empty string, which toLongLong turns into 0. For example, "VAL|2"
// gives 2 and "Rename" gives 0.
qint64 tagValue(const QString &tag) { return tag.section(QLatin1Char('|'), 1, 1).toLongLong(); }

QVector<Entry> colorEntries(const std::function<bool(int code)> &isChecked)
{
    QVector<Entry> entries;
    for (const Book::PaletteEntry &p : Book::palette()) {
        // A palette entry with a negative code is a divider, not a colour.
        if (p.code < 0) {
            entries.append(separator());
            continue;
        }
        // For example, palette code 56 gives the tag "HSV|56".
        Entry e = action(p.caption, QStringLiteral("HSV|%1").arg(p.code), isChecked(p.code));
        e.icon = Pictures::colorSwatch(Pictures::folderColor(p.code));
        entries.append(e);
    }
    return entries;
}

QVector<Entry> folderMenu(const FolderState &folder)
{
    QVector<Entry> menu;
    menu.append(action(Languages::text(Languages::Cons_Rename), QStringLiteral("Rename")));
    // A stored colour outside the palette checks no entry.
    menu.append(submenu(Languages::text(Languages::Cons_ColorChoice), colorEntries([&](int code) {
        // Only the RGB values are compared, so alpha plays no part. A folder with no stored colour
        // checks nothing.
        return folder.color && folder.color->rgb() == Pictures::folderColor(code).rgb();
    })));
    // When option is nullopt, no sub-folder entry is checked, "None" (0) included.
    const auto option = [&](int n) { return folder.option && *folder.option == n; };
    menu.append(submenu(Languages::text(Languages::Cons_CreateSubfolders),
                        {action(folder.company, QStringLiteral("VAL|1"), option(1)),
                         action(folder.reference, QStringLiteral("VAL|2"), option(2)),
                         action(folder.category, QStringLiteral("VAL|3"), option(3)), separator(),
                         action(Languages::text(Languages::Cons_None), QStringLiteral("VAL|0"), option(0))}));
    // When total is nullopt, neither No nor Yes is checked.
    menu.append(submenu(
        Languages::text(Languages::Cons_UseForTotal),
        {action(Languages::text(Languages::Cons_NO), QStringLiteral("NoTotal"), folder.total && !*folder.total),
         action(Languages::text(Languages::Cons_Yes), QStringLiteral("WithTotal"), folder.total && *folder.total)}));
    menu.append(separator());
    menu.append(action(Languages::text(Languages::Cons_AddFolder), QStringLiteral("AddFolder")));
    if (folder.userFolder) {
        menu.append(separator());
        // Offered for deletion only when a count made now finds no record
        // outside the trash, whatever the search narrows the shown count to.
        if (folder.liveCount && *folder.liveCount == 0)
            menu.append(action(Languages::text(Languages::Cons_DelFolder), QStringLiteral("DelFolder")));
        else
            menu.append(action(Languages::text(Languages::Cons_NoDelFolder), QStringLiteral("NoDelFolder")));
    }
    return menu;
}

QVector<Entry> tagMenu(bool rowHasCount)
{
    // The third argument is false, so Rename is never checked. rowHasCount goes in as the fourth
    // argument.
    return {action(Languages::text(Languages::Cons_Rename), QStringLiteral("Rename"), false, rowHasCount),
            action(Languages::text(Languages::Cons_DelTag), QStringLiteral("DelTag"))};
}

QVector<Entry> trashMenu(bool rowHasCount)
{
    return {action(Languages::text(Languages::Cons_EmptyTrash), QStringLiteral("EmptyTrash"), false, rowHasCount)};
}

QVector<Entry> newFolderMenu()
{
    return {action(Languages::text(Languages::Cons_AddFolder), QStringLiteral("AddFolder"))};
}

} // namespace NavMenus
