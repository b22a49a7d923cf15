#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What the main window's enabling pass decides before a menu opens or a
// shortcut is used, from plain inputs.
namespace MenuEnabling {

struct Input
{
    qint64 selCount = 0;       // selected rows of the document list
    qint64 listIndex = -1;     // its first selected row; -1 none
    int page = 0;              // 0 list, 1 document view, 2 add/edit form
    bool buttonAdd = false;    // the toolbar's add, edit and delete buttons are enabled
    bool buttonEdit = false;
    bool buttonDelete = false;
    bool dontDisplayMSG = false;
    bool archiveOpen = true;   // an archive is open (a refused opening leaves none)
    bool archiveBusy = false;  // a text-index rebuild, a maintenance pass or the page check holds the archive's file
    bool fileStep = false;     // a backup's or a restore's file step runs: the archive is closed or being replaced
};

// The items the pass sets, in the order it sets them, with their state:
//   HelpResetMSG by dontDisplayMSG; FichierTags with a selection on any
//   page; FichierDisplay with exactly one row selected on page 0 (wherever
//   the focus is); EditPrefs always; FichierExport, FichierCategory,
//   FichierTypeDoc and FichierPrint with a selection on page 0; FichierGroup with 2 to 23
//   rows on page 0; FichierAdd, FichierEdit, FichierRemove as their buttons;
//   FichierBackup, FichierRestore and FichierSync while an archive is open
//   and no rebuild or pass holds its file (they would replace or copy it
//   under that run); FichierEmptyTrash while an archive is open.
//   During a file step every item that writes (FichierTags, FichierCategory,
//   FichierTypeDoc, FichierGroup, FichierAdd, FichierEdit, FichierRemove,
//   FichierEmptyTrash) is off, whatever its rule says.
QVector<QPair<QString, bool>> states(const Input &in);

// Whether exactly one row is selected (count 1 and a selected index).
bool singleRow(const Input &in);

// One entry of the File menu's folder or category submenu.
struct Entry
{
    QString text;       // "-" for the separator
    QString tag;        // folder code, "CAT", "DELCAT"; "" for the separator
    bool checked = false;
};

// One entry per folder, in the menus' order (Book::menuOrder); text the
// name, tag the code. The entry
// whose code equals `selectedCode` (letter case ignored) is checked; pass
// nullopt unless exactly one row is selected.
//   order {"RE","IN"}, names {IN: Factures, RE: Reçus}, selected "re"
//     -> [Reçus RE checked] [Factures IN]
QVector<Entry> folderEntries(const QStringList &order, const QMap<QString, QString> &names,
                             const std::optional<QString> &selectedCode);

// One "CAT" entry per category as the query returned them, then the
// separator and the "DELCAT" entry `removeText`; nothing at all when the
// list is empty or its first category is. Checked as for the folders.
QVector<Entry> categoryEntries(const QStringList &categories, const QString &removeText,
                               const std::optional<QString> &selectedCategory);

} // namespace MenuEnabling
