#pragma once

#include <QList>
#include <QString>

// One accepted document file type. Name carries the MIME-style text that goes
// into Scan.Typ; MimeType stays empty. The classic type and creator codes are
// carried along only: Linux has no such codes and no type registry, so the
// table below is the whole registry.
struct FileType
{
    QString Name;
    QString Extensions; // each with its dot, joined by ";" (".bmp;.dib")
    QString MacType;
    QString MacCreator;
    QString MimeType;
    bool Imported = true;
    QString ConformsTo;
    QString UTI;

    QString toString() const { return Name; }
};

// The seven document types the intake takes in, in a fixed order.
namespace ScanType {

// The seven types in table order: jpeg, png, tiff, pict, gif, x-bmp, pdf.
const QList<FileType> &types();

// "image/jpeg;image/png;image/tiff;image/pict;image/gif;image/x-bmp;application/pdf;"
QString All();

// Type name of a file from its extension (from the last dot of the file name
// on), letter case ignored; "" when no type claims it:
//   "scan.jpe" -> "image/jpeg", "SCAN.PDF" -> "application/pdf",
//   "x.jfx" -> "image/tiff", "notes.txt" -> "", "README" -> "",
//   "/a.pdf/README" -> "" (only the file name counts).
QString typeName(const QString &path);

// The test every intake path makes (dialog, drops, scan folder, adding one file).
bool accepts(const QString &path);

// Filter for a file dialog: one entry offering all seven types, then one entry
// per type in table order, ";;"-separated:
//   "Documents (*.jfif *.jpe ... *.pdf);;image/jpeg (*.jfif *.jpe *.jpeg *.jpg);;..."
QString dialogFilter();

} // namespace ScanType
