#pragma once

#include <QString>
#include <QStringList>

// A file type as the program's own file dialogs filter by it. Nothing is
// registered with the desktop: the type only describes files to the dialogs.
struct ArchiveFileType
{
    QStringList extensions; // without the dot

    // The type's name in the interface language (empty: the current one):
    //   "Base de données Brovik Kartovex" (fr), "Brovik Kartovex database" (en)
    QString name(const QString &lang = {}) const;
    // The dialog filter: "Base de données Brovik Kartovex (*.kartovexdb)".
    QString filter(const QString &lang = {}) const;
    // Whether a file name carries one of the extensions at its end, in any
    // letter case: "a.kartovexdb" -> true, "a.old", "a.pdf" -> false.
    bool matches(const QString &fileName) const;
};

// The file type of archive files: the filter of the backup, restore and
// synchronisation dialogs.
namespace FileTypesDB {

// Sets the type up; start-up calls it once, before the application object
// exists. Calling it again changes nothing.
void Initialize();
// The archive file type; the same object at every call.
const ArchiveFileType &kartovexdb();

} // namespace FileTypesDB
