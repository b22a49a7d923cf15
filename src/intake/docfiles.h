#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include "kit/languages.h"

#include <atomic>
#include <functional>
#include <memory>

class QPainter;
class QPdfDocument;

// Document files of the intake: the bytes a page stores, its preview and the
// text of a PDF. Pure functions of a path; their callers add the messages.
//
// What parses a document (makePreview, rowPreview, pdfText, pdfTextOf,
// libraryTextOf) runs in kartovex-pdftext, and in the program's own process
// only on its own files (the user guide): a file from outside is read by that
// program within its bounds (PickedFiles, PdfTextProcess).
namespace DocFiles {

constexpr int PreviewWidth = 380;
constexpr int PreviewHeight = 520;

// Whole-file read of an intake file. Only a regular file is read (a link
// to one is followed), opened without blocking, so a FIFO or a device named
// "x.pdf" is refused at once instead of hanging or filling the memory.
// Missing is "no such file" (the caller shows nothing); the other failures
// carry the platform error code for the warning where there is one:
//   a FIFO, a socket, /dev/zero        -> NotRegular
//   a folder                            -> OpenFailed (EISDIR)
//   a 0-byte file                       -> Empty (never stored as a page)
//   more bytes than `maxBytes` (>= 0)   -> TooLarge, nothing read
struct FileRead
{
    enum Status { Ok, Missing, OpenFailed, ReadFailed, NotRegular, Empty, TooLarge };
    Status status = Missing;
    QByteArray bytes{};
    int errorCode = 0;
    qint64 size = 0; // the file's size when it was looked at
};
FileRead readWholeFile(const QString &path, qint64 maxBytes = -1);
// For tests: `watcher` is told the path of every readWholeFile before it
// reads, on the reading thread (a test holds a save's reading of a page
// there). An empty function removes it; set and removed while no read runs.
void setReadWatcher(std::function<void(const QString &path)> watcher);

// What readWholeFile would refuse before reading, found from the file's
// status alone: nothing is opened, so looking at a FIFO or a device never
// waits. A link is followed; no bytes are read:
//   a regular file (0 bytes too)        -> Ok, size set
//   more bytes than `maxBytes` (>= 0)   -> TooLarge
//   nothing there                       -> Missing
//   a folder                            -> OpenFailed (EISDIR)
//   a FIFO, a socket, /dev/zero         -> NotRegular
FileRead examine(const QString &path, qint64 maxBytes = -1);

// The message of a failed read, for a title that names the file:
//   OpenFailed 21  -> "OpenScanFile.Read error: 21"
//   ReadFailed 5   -> "OpenScanFile.Open error: 5"
//   Empty          -> "Le fichier est vide (0 octet) : il n'est pas enregistré."
//   TooLarge       -> "... trop grand ... (1000000000 octets au plus)." with `maxBytes`
// "" for Ok and Missing.
QString failureText(const FileRead &read, qint64 maxBytes = -1);
inline constexpr Languages::Text Cons_FileNotRegular{u"Main.Cons_FileNotRegular",
    u"Ce n'est pas un fichier ordinaire (tube, périphérique ou fichier spécial) : il n'est pas lu."};
inline constexpr Languages::Text Cons_FileEmpty{u"Main.Cons_FileEmpty",
    u"Le fichier est vide (0 octet) : il n'est pas enregistré."};
inline constexpr Languages::Text Cons_FileTooLarge{u"Main.Cons_FileTooLarge",
    u"Le fichier est trop grand pour la base de données ($$ octets au plus)."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_FileNotRegular, Cons_FileEmpty, Cons_FileTooLarge};


// Size of the preview of a picture of the given pixel size: scaled by
// min(380/w, 520/h, 1) in double precision, each side truncated:
//   595x300 -> 379x191, 4000x3000 -> 380x285, 3000x4000 -> 380x506,
//   200x300 -> 200x300, 595x842 -> 367x520, 1x10000 -> 0x520 (see makePreview).
QSize fittedPreviewSize(const QSize &source);

// The preview bytes of a file: a JPEG (quality 100, transparency on white)
// of the picture, or of a PDF's first page, fitted as above; the placeholder's
// PNG bytes when the file cannot be drawn (missing, damaged, encrypted, PICT,
// or a side that truncates to 0). Never empty. placeholder tells which.
QByteArray makePreview(const QString &path, bool *placeholder = nullptr);

// The picture of a preview cache, filled once in this process (no warning)
// and then reused. The intake rows' previews are made by the text program
// instead (PickedFiles::preview): this one is for our own files only.
QImage rowPreview(QByteArray &cache, const QString &path);

// The fixed 380x520 opaque PNG shown for a file that cannot be drawn: a grey
// field with the outline of a sheet with a folded corner and a padlock.
QByteArray placeholderPng();

// Every placeholder is this sheet, the view's too, so they all look alike:
// at the preview's size, the outline of a sheet whose top right corner is
// folded down, in the ink on the field; `draw` adds what tells the reason.
inline const QColor PlaceholderField{245, 245, 245};
inline const QColor PlaceholderInk{120, 120, 118};
QImage placeholderSheet(const std::function<void(QPainter &)> &draw);

// The text of every page of a PDF, pages separated by a line feed, unfolded;
// "" for a path that does not end in ".pdf" (any case), a damaged or an
// encrypted file, or once `*cancel` is set (looked at between pages). Safe
// to call from any thread.
QString pdfText(const QString &path, const std::atomic<bool> *cancel = nullptr);
// The same of a PDF's bytes, whatever they are. Plain documents are read
// without the library, within a budget (PdfPlainText).
QString pdfTextOf(const QByteArray &pdf, const std::atomic<bool> *cancel = nullptr);
// The same from the PDF library alone, for a document that is not plain;
// `*opened` (when given) tells whether the library took the document at all
// (false for a damaged or a locked one).
QString libraryTextOf(const QByteArray &pdf, const std::atomic<bool> *cancel = nullptr, bool *opened = nullptr);

// A page's text from the PDF library as it is stored: a word the library
// cut at a line's end ("fac" U+FFFE "ture") joined again ("facture"), and no
// non-character U+FFFE or U+FFFF left.
QString withCutWordsJoined(QString text);

// While one lives, the PDF library stays set up in this process, with what
// it learnt of the system's fonts. The library is set up with the first
// document and torn down with the last: without a hold, every file read
// alone sets it up again, and a font that is not embedded (Helvetica of a
// generated invoice) makes it scan the system's font folders anew, about
// thirty times the cost of the page itself. Safe to make on any thread.
class PdfLibraryHold
{
public:
    PdfLibraryHold();
    ~PdfLibraryHold();
    PdfLibraryHold(const PdfLibraryHold &) = delete;
    PdfLibraryHold &operator=(const PdfLibraryHold &) = delete;

private:
    std::unique_ptr<QPdfDocument> m_document;
};

// Files whose reading went over the bounds of the text program (a PDF made
// to unpack to gigabytes, PickedFiles::read): until the file changes (its
// size or its time), this process draws it as the placeholder and reads no
// text from it (makePreview, pdfText, the intake view), instead of reading
// it again without a bound. Safe on any thread.
void markOverBound(const QString &path);
bool isOverBound(const QString &path);
// Files whose text alone went over the bounds (a sound PDF of 200,000
// pages): drawn and shown as any other, but their text is not read again,
// until the file changes (pdfText gives "").
void markTextOverBound(const QString &path);
bool isTextOverBound(const QString &path);

// The folding for company matching: lower case, the letter pairs and accents
// folded in a fixed order ("soeur" -> "sour", "Café" -> "cafe"), then
// apostrophes, double quotes, digits and "kmditemversion" removed, ends trimmed:
//   "  L'Été \"SA\" 2024 " -> "lete sa", "12 '\" 3" -> "".
QString clearOCR(const QString &text);

} // namespace DocFiles
