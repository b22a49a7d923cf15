#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "navigation/bookstore.h"

// The folders of an archive (table Book) as the main window keeps them: by
// folder code, "IN", "RE", "WA", "DO", "US" for the five built-in folders,
// "01" to "64" for the user's. Lookups work on the window's dictionaries;
// the reads and writes of the archive are in bookstore.h.
namespace Book {

// The numeric value a code starts with: "07" -> 7, "7" -> 7, "IN" -> 0.
int codeValue(const QString &code);
// At least two digits: 7 -> "07", 64 -> "64".
QString twoDigits(int value);
// A user folder: its code is its own numeric value in two digits ("01" ..
// "64"); the built-in codes read as 0 and never are.
bool isUserFolder(const QString &code);
// Book.ID of a user folder: its numeric value plus 5 ("01" -> 6, "64" -> 69).
qint64 folderId(const QString &code);

// The name a folder shows when it has none: the built-in names, else
// "Nouveau dossier" and the code's value in two digits ("7" -> "Nouveau dossier 07").
QString defaultName(const QString &code, const QString &lang = {});

// The code a new folder takes: the first of "01" to "63" that `book` does
// not use, else "64" when that is free too; "" when every code is in use.
QString firstFreeCode(const QMap<QString, QString> &book);

// The display name of `code`: its stored name when that is not blank, else
// its default name. A blank entry already held is replaced by the default;
// a code the dictionary lacks (the empty code of a deleted folder) is not
// added, so no phantom folder appears.
QString folderText(QMap<QString, QString> &book, const QString &code, const QString &lang = {});
// Whether the folder shows sub-folders (its option is above 0).
bool folderOption(const QMap<QString, int> &options, const QString &code);
// Its option 0..3; 0 for a code the dictionary lacks.
qint64 folderValue(const QMap<QString, int> &options, const QString &code);

// Whether a folder (any, the one being renamed included) has this name,
// ignoring letter case.
bool nameInUse(const QMap<QString, QString> &book, const QString &name);

// The folders in the order the menus list them: the codes of `order` that
// `book` holds, each once, then any other code of `book` in key order.
//   order {"RE", "IN"}, book {01, IN, RE} -> "RE", "IN", "01"
QStringList menuOrder(const QStringList &order, const QMap<QString, QString> &book);

// The colour choices of the folder menus: 25 hues, a separator, 5 greys.
// Captions "Couleur  n" / "Niveaux de gris  n"; a separator has code -1.
struct PaletteEntry
{
    QString caption;
    int code = -1;
};
QVector<PaletteEntry> palette(const QString &lang = {});
// The entry of a colour code; the codes 0, 4 .. 96 and 127, 147 .. 207 are
// offered: 56 -> index 14 (the 15th hue), 147 -> index 26 (the 2nd grey),
// 50 -> none.
std::optional<int> paletteIndexOfCode(int code);

} // namespace Book
