/*
 * Builds the document list's context menu as a list of MenuModel entries, each carrying a tag that
 * the window later splits with commandKey and tagValue. build picks the trash menu or the record
 * menu by the first selected row's CellInTrash cell. Both menus take the copy submenu from
 * copySubmenu, and its tags map back to row cells through copiedCell. The category submenu is
 * built by categoryEntries, which both recordMenu and outside callers use once categories arrive.
 */
#include "doclist/contextmenu.h"

#include <QDir>
#include <QFileInfo>

#include "archive/archivenames.h"
#include "doclist/docrow.h"
#include "kit/languages.h"

namespace ContextMenu {

namespace {

using MenuModel::action;
using MenuModel::Entry;
using MenuModel::separator;
using MenuModel::submenu;

// Calls that pass an icon reach this overload; calls with fewer arguments resolve to
// MenuModel::action through the using-declaration.
Entry action(const QString &text, const QString &tag, bool checked, const QImage &icon)
{
    Entry e = MenuModel::action(text, tag, checked);
    e.icon = icon;
    return e;
}

// A cell index past the end of firstRow gives an empty text instead of indexing out of range.
QString cell(const Input &in, DocRow::Cell c) { return c < in.firstRow.size() ? in.firstRow[c] : QString(); }

// Letter case is ignored, so a clicked folder "in" still checks the entry with code "IN".
bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The values of the first selected row, as the list shows them.
Entry copySubmenu(const Input &in)
{
    // Company and reference are always offered, even when empty; the four cells below are added
    // only when they hold more than blanks, so a date of "  " gives no entry.
    QVector<Entry> entries{action(cell(in, DocRow::CellCompany), QStringLiteral("CopyComp")),
                           action(cell(in, DocRow::CellReference), QStringLiteral("CopyRef"))};
    const std::pair<DocRow::Cell, const char *> optional[] = {{DocRow::CellCategory, "CopyCat"},
                                                              {DocRow::CellDate, "CopyDate"},
                                                              {DocRow::CellDate2, "CopyDate2"},
                                                              {DocRow::CellAmount, "CopyAmount"}};
    for (const auto &[c, tag] : optional) {
        if (!cell(in, c).trimmed().isEmpty())
            entries.append(action(cell(in, c), QString::fromLatin1(tag)));
    }
    return submenu(Languages::text(Languages::Cons_CopyField), entries);
}

QVector<Entry> trashMenu(const Input &in)
{
    QVector<Entry> menu{action(Languages::text(Languages::Cons_RecoverTrash), QStringLiteral("Recover")), separator(),
                        action(Languages::text(Languages::Cons_DelFromTrash), QStringLiteral("DelFromTrash"))};
    // Copying values only makes sense for a single row.
    if (in.selCount == 1)
        menu.append(copySubmenu(in));
    menu << separator() << action(Languages::text(Languages::Cons_EmptyTrash), QStringLiteral("EmptyTrash"));
    return menu;
}

// Two spellings of one file: the same path once links and dots are resolved.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    const QString ca = fa.canonicalFilePath();
    const QString cb = fb.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; then both paths are compared
    // after cleaning, so "dir/../a.x" and "a.x" from the same directory still match.
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QVector<Entry> recordMenu(const Input &in)
{
    const bool one = in.selCount == 1;
    QVector<Entry> menu;
    if (one) {
        menu << action(Languages::text(Languages::Cons_Display), QStringLiteral("Display"))
             << action(Languages::text(Languages::Cons_Edit), QStringLiteral("Edit"));
    }
    menu << action(Languages::text(Languages::Cons_Print), QStringLiteral("Print"));
    if (one)
        menu << action(Languages::text(Languages::Cons_OpenInPreview), QStringLiteral("Open")) << copySubmenu(in);
    menu << separator();

    QVector<Entry> folders;
    for (const Folder &f : in.folders) {
        // The folder code rides in the tag after "|", and the check mark appears only with one row
        // selected.
        folders << action(f.name, QStringLiteral("DocTyp|") + f.code, one && sameText(in.clickedFolder, f.code),
                          f.icon);
    }
    menu << submenu(Languages::text(Languages::Cons_TypeDoc), folders);

    // While categories are still being read, a disabled, empty submenu named categoriesName holds
    // their place to be filled later; otherwise the submenu appears only when it has entries.
    if (in.categoriesReading) {
        Entry waiting = submenu(in.categoryCaption, {});
        waiting.enabled = false;
        waiting.name = categoriesName;
        menu << waiting;
    } else if (const QVector<Entry> categories = categoryEntries(in, in.categories); !categories.isEmpty()) {
        menu << submenu(in.categoryCaption, categories);
    }

    menu << action(Languages::text(Languages::Cons_Tags) + QStringLiteral("..."), QStringLiteral("TAG")) << separator()
         << action(Languages::text(Languages::Cons_Export), QStringLiteral("Export"));

    QVector<Entry> targets;
    for (const QString &path : in.archiveFiles) {
        if (sameFile(path, in.openArchive))
            continue;
        Entry e = action(ArchiveNames::baseName(QFileInfo(path).fileName()), QStringLiteral("CopyTo"), false,
                         in.archiveIcon);
        e.target = path;
        targets << e;
    }
    if (!targets.isEmpty())
        menu << submenu(Languages::text(Languages::Cons_CopyTo), targets);

    menu << separator();
    // build passes only selCount of at least 1, so Group appears for 2 to 23 selected rows.
    if (in.selCount != 1 && in.selCount < 24)
        menu << action(Languages::text(Languages::Cons_Group), QStringLiteral("Group")) << separator();
    menu << action(Languages::text(Languages::Cons_Delete), QStringLiteral("Remove"));
    return menu;
}

} // namespace

QVector<Entry> build(const Input &in)
{
    // No first row or no selection gives an empty menu.
    if (in.firstRow.isEmpty() || in.selCount < 1)
        return {};
    // Only the exact text "X" marks a record in the trash.
    return cell(in, DocRow::CellInTrash) == QLatin1String("X") ? trashMenu(in) : recordMenu(in);
}

QVector<Entry> categoryEntries(const Input &in, const QStringList &categories)
{
    // An empty first category counts as no categories at all.
    if (categories.isEmpty() || categories.first().isEmpty())
        return {};
    const bool one = in.selCount == 1;
    QVector<Entry> entries;
    for (const QString &category : categories)
        entries << action(category, QStringLiteral("CAT"), one && sameText(in.clickedCategory, category), in.categoryIcon);
    entries << separator() << action(Languages::text(Languages::Cons_DelCategory), QStringLiteral("DELCAT"));
    return entries;
}

// A tag without "|" returns whole, as section gives the entire string for field 0.
QString commandKey(const QString &tag) { return tag.section(u'|', 0, 0); }

QString tagValue(const QString &tag) { return tag.section(u'|', 1, 1); }

// Keys are compared with letter case; any key not in the table gives -1.
int copiedCell(const QString &key)
{
    static const std::pair<const char *, DocRow::Cell> cells[] = {
        {"CopyComp", DocRow::CellCompany}, {"CopyRef", DocRow::CellReference}, {"CopyCat", DocRow::CellCategory},
        {"CopyDate", DocRow::CellDate},    {"CopyDate2", DocRow::CellDate2},   {"CopyAmount", DocRow::CellAmount}};
    for (const auto &[name, c] : cells) {
        if (key == QLatin1String(name))
            return c;
    }
    return -1;
}

} // namespace ContextMenu
