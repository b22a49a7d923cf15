#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include "kit/menumodel.h"

// The document list's context menu as data: the trash menu when the first
// selected row is a record in the trash, else the record menu, with their
// copy, folder, category and copy-to submenus. The window shows it and runs
// the chosen entry by its command key.
namespace ContextMenu {

struct Folder
{
    QString code;
    QString name;
    QImage icon;             // the window's icon for this folder, as the menu shows it; null: none
};

// What the menu is built from, read when the contextual click comes.
struct Input
{
    qint64 selCount = 0;        // selected rows, read once
    QStringList firstRow;       // cells of the first selected row (DocRow::Cell); empty: none selected
    QString clickedFolder;      // cells 0 and 3 of the clicked row
    QString clickedCategory;
    QVector<Folder> folders;    // in the order the menu lists them
    QStringList categories;     // as the category query returned them
    bool categoriesReading = false; // they are being read: their header waits, disabled and empty
    QString categoryCaption;    // the category field's caption
    QStringList archiveFiles;   // paths of the archive files of the archive folder, in its order
    QString openArchive;        // path of the open archive
    QImage categoryIcon;        // the icons of the category entries and of the copy targets
    QImage archiveIcon;
};

// The menu for the input; empty when no row is selected.
//   first row in the trash, 1 row  -> Recover, -, DelFromTrash, [copy], -, EmptyTrash
//   not in the trash, 3 rows       -> Print, -, [folders], [categories], TAG, -, Export,
//                                     [copy-to], -, Group, -, Remove
// Folder and category entries carry a check mark only with one row selected,
// for the clicked row's folder and category (letter case ignored). The open
// archive is never offered as a copy target: it is recognised by its path.
QVector<MenuModel::Entry> build(const Input &in);

// The name of the category submenu whose categories are being read: they
// fill it once read (MenuBuilder::fillLater).
inline const QString categoriesName = QStringLiteral("Categories");
// The category submenu's entries for `categories`: one per category, then a
// separator and the entry that clears the category; none when there is no
// category (or the first is empty, as the query never gives it).
QVector<MenuModel::Entry> categoryEntries(const Input &in, const QStringList &categories);

// The command of a tag: up to its first "|".
//   "DocTyp|IN" -> "DocTyp"   "Print" -> "Print"
QString commandKey(const QString &tag);
// The second "|" field of a tag: "DocTyp|IN" -> "IN"; "Print" -> "".
QString tagValue(const QString &tag);

// The row cell a copy command puts on the clipboard: "CopyComp" -> 1,
// "CopyRef" 2, "CopyCat" 3, "CopyDate" 4, "CopyDate2" 5, "CopyAmount" 6;
// -1 for any other key.
int copiedCell(const QString &key);

} // namespace ContextMenu
