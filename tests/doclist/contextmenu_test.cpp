/*
 * Checks the entries that ContextMenu::build makes from an Input describing the selection, the
 * first selected row and what the open archive offers, along with the helpers that split an
 * entry's tag or give the entries that fill the category submenu. outline turns a built menu into
 * one text per entry, so a whole menu compares as one list. find reaches an entry by tag through
 * every submenu. input gives the one-row, two-folder, two-category, two-archive case that each
 * test starts from and then changes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "doclist/contextmenu.h"
#include "doclist/docrow.h"
#include "kit/languages.h"
#include "common/printers.h"

namespace {

// The menu as one text per entry: "-" a separator, "Header{...}" a submenu,
// "(x)" a check mark; entries by tag, submenu headers by caption.
QStringList outline(const QVector<MenuModel::Entry> &entries)
{
    QStringList out;
    for (const MenuModel::Entry &e : entries) {
        // Submenus recurse, so nested entries show inside their header's braces, joined by commas.
        if (e.kind == MenuModel::Entry::Kind::Submenu)
            out << e.text + u'{' + outline(e.submenu).join(u',') + u'}';
        else if (e.isSeparator())
            out << QStringLiteral("-");
        else
            out << e.tag + (e.checked ? QStringLiteral("(x)") : QString());
    }
    return out;
}

// Depth first: an entry is checked before its submenu, and the first match in menu order wins; the
// result is nullptr when no entry carries the tag.
const MenuModel::Entry *find(const QVector<MenuModel::Entry> &entries, const QString &tag)
{
    for (const MenuModel::Entry &e : entries) {
        if (e.tag == tag)
            return &e;
        if (const MenuModel::Entry *inner = find(e.submenu, tag))
            return inner;
    }
    return nullptr;
}

// Icons told apart by their colour.
QImage icon(Qt::GlobalColor colour)
{
    // A 16 x 16 picture filled with one colour; two such icons compare equal only when their
    // colour is the same.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

ContextMenu::Input input(qint64 selCount, bool inTrash)
{
    ContextMenu::Input in;
    in.selCount = selCount;
    QStringList row(DocRow::CellsPerRow);
    row[DocRow::CellFolder] = "IN";
    row[DocRow::CellCompany] = "Garage & Fils";
    row[DocRow::CellReference] = "F-1";
    row[DocRow::CellCategory] = "  ";   // blanks only: no entry
    row[DocRow::CellDate] = "15/03/2024";
    row[DocRow::CellAmount] = "1 250,00";
    row[DocRow::CellInTrash] = inTrash ? "X" : "";
    row[DocRow::CellID] = "7";
    in.firstRow = row;
    // The clicked folder and category differ from the listed ones only in case, yet one-row menus
    // check IN and Auto, so the match ignores case.
    in.clickedFolder = "in";
    in.clickedCategory = "AUTO";
    in.folders = {{"IN", "Factures", icon(Qt::red)}, {"RE", "Reçus", QImage()}};
    in.categories = {"Auto", "Santé"};
    in.categoryCaption = "Rubrique";
    // The open archive is one of the two files, so the copy-to submenu offers only the other one.
    in.archiveFiles = {"/data/DB/Home.kartovexdb", "/data/DB/Office.kartovexdb"};
    in.openArchive = "/data/DB/Home.kartovexdb";
    in.categoryIcon = icon(Qt::green);
    in.archiveIcon = icon(Qt::blue);
    return in;
}

// Expected submenus: a (x) marks the clicked row's folder and category, and only one-row menus
// carry it.
const QString kCopy = Languages::text(Languages::Cons_CopyField) + "{CopyComp,CopyRef,CopyDate,CopyAmount}";
const QString kFoldersChecked = Languages::text(Languages::Cons_TypeDoc) + "{DocTyp|IN(x),DocTyp|RE}";
const QString kFolders = Languages::text(Languages::Cons_TypeDoc) + "{DocTyp|IN,DocTyp|RE}";
const QString kCategoriesChecked = "Rubrique{CAT(x),CAT,-,DELCAT}";
const QString kCategories = "Rubrique{CAT,CAT,-,DELCAT}";
const QString kCopyTo = Languages::text(Languages::Cons_CopyTo) + "{CopyTo}";

TEST(ContextMenuModel, MenusBySelection)
{
    struct Case
    {
        const char *name;
        qint64 selCount;
        bool inTrash;
        QStringList outline;
    };
    // A trashed first row gives the trash menu whatever the count, with copying only for one row.
    // Otherwise one row gets Display, Edit, Open and copying; Group shows for 3 and 23 rows but
    // not for 24.
    const Case cases[] = {
        {"one trashed row", 1, true, {"Recover", "-", "DelFromTrash", kCopy, "-", "EmptyTrash"}},
        {"several, first trashed", 4, true, {"Recover", "-", "DelFromTrash", "-", "EmptyTrash"}},
        {"one row",
         1,
         false,
         {"Display", "Edit", "Print", "Open", kCopy, "-", kFoldersChecked, kCategoriesChecked, "TAG", "-", "Export",
          kCopyTo, "-", "Remove"}},
        {"three rows",
         3,
         false,
         {"Print", "-", kFolders, kCategories, "TAG", "-", "Export", kCopyTo, "-", "Group", "-", "Remove"}},
        {"23 rows",
         23,
         false,
         {"Print", "-", kFolders, kCategories, "TAG", "-", "Export", kCopyTo, "-", "Group", "-", "Remove"}},
        {"24 rows", 24, false, {"Print", "-", kFolders, kCategories, "TAG", "-", "Export", kCopyTo, "-", "Remove"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(outline(ContextMenu::build(input(c.selCount, c.inTrash))), c.outline) << c.name;
}

TEST(ContextMenuModel, CaptionsShowTheRowAsListed)
{
    const QVector<MenuModel::Entry> menu = ContextMenu::build(input(1, false));
    // An empty caption means the entry must be absent: Group is not offered for one row.
    const std::pair<const char *, QString> captions[] = {
        {"CopyComp", "Garage & Fils"}, {"CopyRef", "F-1"},          {"CopyDate", "15/03/2024"},
        {"CopyAmount", "1 250,00"},    {"TAG", Languages::text(Languages::Cons_Tags) + "..."}, {"Group", ""},
        {"DocTyp|RE", "Reçus"},        {"Remove", Languages::text(Languages::Cons_Delete)}};
    for (const auto &[tag, caption] : captions) {
        const MenuModel::Entry *e = find(menu, tag);
        if (caption.isEmpty()) {
            EXPECT_EQ(e, nullptr) << tag;
            continue;
        }
        ASSERT_NE(e, nullptr) << tag;
        EXPECT_EQ(e->text, caption) << tag;
    }
    // Folder entries carry their own folder's icon, or none; category and copy-to entries take the
    // category and archive icons of the input.
    EXPECT_EQ(find(menu, "DocTyp|IN")->icon, icon(Qt::red));
    EXPECT_TRUE(find(menu, "DocTyp|RE")->icon.isNull());
    EXPECT_EQ(find(menu, "CAT")->icon, icon(Qt::green));
    EXPECT_EQ(find(menu, "CopyTo")->icon, icon(Qt::blue));
    EXPECT_TRUE(find(menu, "Print")->icon.isNull());
}

TEST(ContextMenuModel, WhatTheArchiveOffersDecidesTheSubmenus)
{
    // No category, an empty first category, no folder at all, no other archive.
    ContextMenu::Input in = input(2, false);
    // An empty category list drops the category submenu, an empty folder list leaves an empty
    // folder submenu, and an archive list holding only the open archive leaves nothing to copy to.
    in.categories = {};
    in.folders = {};
    in.archiveFiles = {in.openArchive};
    const QStringList bare{
        "Print", "-",     Languages::text(Languages::Cons_TypeDoc) + "{}", "TAG", "-", "Export", "-", "Group",
        "-",     "Remove"};
    EXPECT_EQ(outline(ContextMenu::build(in)), bare);
    // A first category that is empty counts as no categories, so the menu stays the same.
    in.categories = {"", "Auto"};
    EXPECT_EQ(outline(ContextMenu::build(in)), bare);

    // Nothing selected: no menu, and no cell of any row is needed.
    in.firstRow.clear();
    EXPECT_TRUE(ContextMenu::build(in).isEmpty());
}

// Categories still being read: their header stands where they go, off and
// empty, named for the entries that fill it once read.
TEST(ContextMenuModel, CategoriesBeingReadLeaveTheirHeaderWaiting)
{
    ContextMenu::Input in = input(1, false);
    in.categories.clear();
    in.categoriesReading = true;
    const QVector<MenuModel::Entry> menu = ContextMenu::build(in);
    const QStringList shown = outline(menu);
    // In the one-row menu, Display, Edit, Print, Open, the copy submenu and a separator come
    // first, so index 6 is the folder submenu and index 7 is the waiting category header.
    EXPECT_EQ(shown.mid(6, 3), QStringList({kFoldersChecked, "Rubrique{}", "TAG"}));
    const auto header = std::find_if(menu.cbegin(), menu.cend(), [](const MenuModel::Entry &e) { return e.text == "Rubrique"; });
    ASSERT_NE(header, menu.cend());
    EXPECT_FALSE(header->enabled);
    // The header's caption is the input's categoryCaption; its name marks it for the entries that
    // arrive later.
    EXPECT_EQ(header->name, ContextMenu::categoriesName);

    // What fills it: as the built menu holds them, checks by the clicked row.
    EXPECT_EQ(outline(ContextMenu::categoryEntries(in, {"Auto", "Santé"})), QStringList({"CAT(x)", "CAT", "-", "DELCAT"}));
    // No categories, or a first one that is empty, fill nothing.
    EXPECT_TRUE(ContextMenu::categoryEntries(in, {}).isEmpty());
    EXPECT_TRUE(ContextMenu::categoryEntries(in, {"", "Auto"}).isEmpty());
    in.selCount = 2;
    // With two rows selected, no category is checked.
    EXPECT_EQ(outline(ContextMenu::categoryEntries(in, {"Auto"})), QStringList({"CAT", "-", "DELCAT"}));
}

TEST(ContextMenuModel, CopyTargetsKeepTheirPathAndLeaveTheOpenArchiveOutByPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkdir("DB") && root.mkdir("Elsewhere"));
    for (const char *name : {"DB/Home.kartovexdb", "DB/Office.KartovexDB", "DB/office.kartovexdb",
                             "DB/Notes.kartovexdb", "Elsewhere/Notes.kartovexdb"}) {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Link is a symbolic link to DB, so Link/./Home.kartovexdb names the same file as
    // DB/Home.kartovexdb.
    ASSERT_TRUE(QFile::link(root.filePath("DB"), root.filePath("Link")));

    ContextMenu::Input in = input(1, false);
    in.archiveFiles = {root.filePath("DB/Home.kartovexdb"), root.filePath("DB/Office.KartovexDB"),
                       root.filePath("DB/office.kartovexdb"), root.filePath("DB/Notes.kartovexdb")};
    struct Case
    {
        const char *name;
        QString open;
        QStringList offered; // caption=path
    };
    const QString home = root.filePath("DB/Home.kartovexdb");
    const QString officeUpper = root.filePath("DB/Office.KartovexDB");
    const QString officeLower = root.filePath("DB/office.kartovexdb");
    const QString notes = root.filePath("DB/Notes.kartovexdb");
    // Captions are file names without their extension, in list order. Only the open file, resolved
    // through links and dots, is left out. A name that differs only in case is another file, and
    // an open file outside the list leaves all four offered.
    const Case cases[] = {
        {"the open archive as listed", home,
         {"Office=" + officeUpper, "office=" + officeLower, "Notes=" + notes}},
        {"the same file through a link and a dot", root.filePath("Link/./Home.kartovexdb"),
         {"Office=" + officeUpper, "office=" + officeLower, "Notes=" + notes}},
        {"a name differing only in case is another file", officeLower,
         {"Home=" + home, "Office=" + officeUpper, "Notes=" + notes}},
        {"the same name in another folder is another file", root.filePath("Elsewhere/Notes.kartovexdb"),
         {"Home=" + home, "Office=" + officeUpper, "office=" + officeLower, "Notes=" + notes}},
    };
    for (const Case &c : cases) {
        in.openArchive = c.open;
        QStringList offered;
        for (const MenuModel::Entry &e : ContextMenu::build(in)) {
            if (e.text == Languages::text(Languages::Cons_CopyTo)) {
                for (const MenuModel::Entry &target : e.submenu)
                    offered << target.text + u'=' + target.target;
            }
        }
        EXPECT_EQ(offered, c.offered) << c.name;
    }
}

TEST(ContextMenuModel, TagsSplitIntoCommandAndValue)
{
    // A tag splits at |, with the command before it and the value after; a tag without one is all
    // command and has an empty value.
    EXPECT_EQ(ContextMenu::commandKey("DocTyp|IN"), "DocTyp");
    EXPECT_EQ(ContextMenu::tagValue("DocTyp|IN"), "IN");
    EXPECT_EQ(ContextMenu::commandKey("Print"), "Print");
    EXPECT_EQ(ContextMenu::tagValue("Print"), "");
    // copiedCell gives the cell that a Copy tag names, CopyDate2 included; CopyTo names no cell
    // and gives -1.
    EXPECT_EQ(ContextMenu::copiedCell("CopyAmount"), DocRow::CellAmount);
    EXPECT_EQ(ContextMenu::copiedCell("CopyDate2"), DocRow::CellDate2);
    EXPECT_EQ(ContextMenu::copiedCell("CopyTo"), -1);
}

} // namespace
