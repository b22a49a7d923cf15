#pragma once

#include <QString>
#include <QStringList>

// A file type as the program's own file dialogs filter by it. Nothing is
// registered with the desktop: the type only describes files to the dialogs.
struct ArchiveFileType
{
    QString name;
    QStringList extensions; // without the dot

    // The dialog filter: "Brovik Kartovex database (*.kartovexdb)".
    QString filter() const;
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
