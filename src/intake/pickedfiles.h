#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

#include "intake/docfiles.h"
#include "kit/languages.h"

// Files the user picked, looked at off the window's thread before they join
// the intake list: a file of hundreds of megabytes or thousands of pages
// takes seconds to draw and to read, which the window must not wait for.
namespace PickedFiles {

struct Picked
{
    QString path;             // native and absolute; "" for a path passed over (empty, listed, another type)
    DocFiles::FileRead found; // examine()'s answer: nothing is read
    QByteArray preview;       // the row's preview, for a regular file of an accepted type
    QString text;             // the folded text of the last such file, for the company detection
    bool overBound = false;   // its reading went over the bounds: placeholder preview, no text
    bool textOverBound = false; // its text alone did: its preview and pages stand, no text
    bool unread = false;      // the text program is missing or broke its protocol: the same
};

// The bounds of one file's reading (its preview, its text), done by
// kartovex-pdftext (--files) in a process of its own so that a file made to
// unpack to gigabytes, or to take hours, ends only that process. No file from
// outside is ever read in this process: without the program, or with one
// that ends of itself or answers out of its protocol (an answer line over
// its cap, a byte count over its cap, bytes nobody asked for), a file gets
// the placeholder and no text, marked `unread`.
struct Bounds
{
    QString program;                          // "" : missing
    int fileMs = 60000;                       // the whole answer of one file
    qint64 memoryBytes = qint64(2) << 30;     // the program's address space
};
// The program next to this one, with the bounds above.
Bounds defaultBounds();

// Each path in order: for a file of an accepted type not in `listed`, its
// native form and examine()'s answer against `maxBytes`, and for a regular
// one its preview; the last regular one also gets its text. Nothing but a regular
// file is ever opened. `*done` counts the paths looked at; a set `cancel` is
// looked at between files (and between the pages of a text) and ends the
// run with what it has, within a tenth of a second also amid a file. A file
// whose reading goes over `bounds` gets the placeholder and no text.
QVector<Picked> read(const QStringList &paths, const QSet<QString> &listed, qint64 maxBytes,
                     const std::atomic<bool> &cancel, std::atomic<int> *done, const Bounds &bounds = defaultBounds());

// The folded text of one PDF file from outside the archive (a file of the
// scan folder), read as above within `bounds`; "" for another file, one over
// the bounds (marked so), without a working program, or once `cancel` is set.
QString text(const QString &path, const std::atomic<bool> &cancel, const Bounds &bounds = defaultBounds());

// The preview of one file from outside the archive (a row of the scan
// folder, a page of a save), made as above within `bounds`: the placeholder
// for a file that cannot be drawn, is no regular file or goes over the bounds
// (marked so: overBound) or has no working program to draw it (unread);
// nothing (empty bytes) once `cancel` is set.
struct Preview
{
    QByteArray bytes;
    bool placeholder = false;
    bool overBound = false;
    bool unread = false;
};
Preview preview(const QString &path, const std::atomic<bool> &cancel, const Bounds &bounds = defaultBounds());

// The status line while the files are read: "$$" the files looked at, "##" all of them.
inline constexpr Languages::Text Cons_Reading{u"Main.Cons_PickReading",
    u"Lecture des fichiers choisis : $$ sur ##"};
// Said of a file whose reading went over the bounds, after its name.
inline constexpr Languages::Text Cons_OverBound{u"Main.Cons_PickOverBound",
    u"Ce fichier demande trop de mémoire ou de temps pour être lu : il est ajouté sans aperçu ni texte."};
// Said of a file whose text alone went over the bounds, after its name.
inline constexpr Languages::Text Cons_TextOverBound{u"Main.Cons_PickTextOverBound",
    u"Le texte de ce fichier n'a pas pu être lu (il demande trop de mémoire ou de temps) : il est ajouté avec ses "
    u"pages, mais ne sera pas retrouvé par son contenu."};
// The title of a save's warning when the files that got the placeholder
// went over the bounds, a PDF among them.
inline constexpr Languages::Text Cons_OverBoundTitle{u"Main.Cons_PickOverBoundTitle",
    u"Le fichier demande trop de mémoire ou de temps pour être lu."};
// Said of a file, after its name, when the text program is missing or does
// not keep its protocol.
inline constexpr Languages::Text Cons_NoReader{u"Main.Cons_PickNoReader",
    u"Le programme de lecture des PDF (kartovex-pdftext) manque ou ne répond pas comme il le doit : ce fichier est ajouté sans aperçu ni texte."};
// The same, after the rebuild of the text index failed: the old index stays.
inline constexpr Languages::Text Cons_IndexNoReader{u"Main.Cons_IndexNoReader",
    u"Le programme de lecture des PDF (kartovex-pdftext) manque ou ne répond pas comme il le doit : l'index reste tel qu'il était."};
// The title of a save's warning when every file that got the placeholder is
// a picture: a picture has no password.
inline constexpr Languages::Text Cons_PictureUnreadable{u"Main.Cons_PickPictureUnreadable",
    u"L'image n'a pas pu être lue : elle est endommagée, trop grande ou d'un format que le programme ne lit pas."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_Reading,       Cons_OverBound,         Cons_TextOverBound,
                                            Cons_OverBoundTitle, Cons_NoReader,          Cons_IndexNoReader,
                                            Cons_PictureUnreadable};

// The warning of a save whose files got the placeholder: the title, and
// the files' names joined by ", " with "\r" and the sentence after them.
// The title speaks of a password only when a PDF among them was read
// within the bounds:
//   pictures only (a.jpg, b.png)  -> Cons_PictureUnreadable, "a.jpg, b.png\r" + Cons_PreviewError1
//   a PDF among them              -> Cons_PreviewError, ... + Cons_PreviewError1
//   every PDF over the bounds     -> Cons_OverBoundTitle (pictures only: as above), ...
//   every file over the bounds    -> the title as above, ... + Cons_OverBound
// Nothing (empty title) for no file.
struct Warning
{
    QString title;
    QString text;
};
Warning placeholderWarning(const QStringList &files);

} // namespace PickedFiles
