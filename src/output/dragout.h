#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

// Dragging documents out of the document list: the files written into the
// drag-out folder ("Brovik Export" of the caches folder) and the pictures
// the drag shows. No window state; the main window starts the drag.
namespace DragOut {

QString folderName(); // "Brovik Export"

// Up to this many selected rows are dragged as files; more drag a message.
constexpr qint64 MaxFileRows = 32;

// The name of page `page` (from 1) of the record whose list cell is idCell:
// the stored name when it is not blank (as stored, blanks around it kept,
// reduced to its base name), else "File_" + the ID in six digits at least +
// "-" + page + the extension of the type, else of the bytes (never empty):
//   "", "123", 2, "application/pdf"  -> "File_000123-2.pdf"
//   "", "1234567", 1, "image/jpeg"   -> "File_1234567-1.jpg"
//   " scan.pdf", ...                 -> " scan.pdf"
//   "   ", "5", 1, "", "%PDF-1.4"    -> "File_000005-1.pdf"
//   "../x.pdf", ...                  -> "x.pdf"
QString fileName(const QString &storedName, const QString &idCell, qint64 page, const QString &typeName,
                 const QByteArray &image);

struct Written
{
    QStringList files;    // paths written, in order (a name written twice appears twice)
    QString extension;    // of the type of the last page written (the picture of one file)
    bool haveRecord = false; // at least one record had pages: the thumbnail is taken then
    // A file that could not be written ends the writing: its path and the
    // file error code (see FileOps).
    QString failedFile;
    int errorCode = 0;
    bool failed() const { return errorCode != 0; }
};
// Writes every page of the records of idCells into folder, replacing a file
// of the same name (two pages of one name leave the later one). Records
// whose first page has no bytes, or that cannot be read, are skipped. `record` is told of every
// record that is not skipped, before its pages are written.
Written writeRecords(Database &db, const QStringList &idCells, const QString &folder,
                     const std::function<void()> &record = {});

// The badge's inner width for a count text w pixels wide: the larger of 24
// and 1.5 w, truncated, plus 2:  0 -> 26, 16 -> 26, 17 -> 27, 20 -> 32.
int badgeWidth(int textWidth);

// The 64 x 64 picture of a file drag: the document icon, the thumbnail over
// it when given, the extension in capitals for exactly one file, and a red
// badge with the count of files.
QImage filesPicture(const QImage &documentIcon, const QImage &thumbnail, int count, const QString &extension);
// The 320 x 100 picture of a drag of too many rows, which sends the user to
// the export.
QImage messagePicture(const QImage &infoIcon, const QString &title, const QString &text);

// One system drag: the files it carries (none for the message), its
// picture, and where the picture's top-left corner lies in the list.
struct Drag
{
    QStringList files;
    QImage picture;
    QPoint position;
};
// Tests replace the system drag (an empty function puts it back); the
// replacement runs in its place, the drag "ended" when it returns.
using Starter = std::function<void(const Drag &drag)>;
void setStarter(Starter starter);
const Starter &starter();

} // namespace DragOut
