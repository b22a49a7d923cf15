#pragma once

#include <QString>

#include <array>

class Database;

// The archive's Config rows of the document list's settings: the captions
// of five fields and the hidden columns.
namespace Labels {

// The five renamable fields, in the order they are read and stored.
enum Field { Company = 0, Reference, Category, Date, Date2 };
constexpr int FieldCount = 5;
using Captions = std::array<QString, FieldCount>;

// The built-in captions overlaid by the archive's non-empty rows, each taken
// as stored (the first row of a key counts). An archive that does not
// connect gives the built-in captions.
Captions read(Database &db);

// Stores the captions: each key's rows are deleted, then a caption that is
// not empty once trimmed and differs from its built-in one (ignoring case)
// is stored trimmed. One commit; a failing statement rolls the run back and
// leaves the stored captions as they were. False when nothing was stored.
//   {" Lieferant ", "libellé", "", ...} -> one row "#LabelCompany" = "Lieferant"
bool save(Database &db, const Captions &captions);
// The statements of save() alone, inside the caller's transaction (a write
// run of the session); false at the first that failed.
bool write(Database &db, const Captions &captions);

} // namespace Labels

// The columns of the document list the user may hide: 3 category, 5 second
// date, 7 warranty end, 8 contract date, stored as the Config row
// "#HideColumn" holding four words joined by ",".
namespace HiddenColumns {

constexpr std::array<int, 4> Columns{3, 5, 7, 8};
using Flags = std::array<bool, 4>; // in the order of Columns, true = hidden

// The stored flags; all shown without a row, with an empty value, or when
// the archive does not connect. The first row counts.
Flags read(Database &db);

// Updates every "#HideColumn" row (an empty one too) with the flags, inserts
// one only when none exists, and commits. False when nothing was stored.
bool save(Database &db, const Flags &hidden);
// The statements of save() alone, inside the caller's transaction; false at
// the first that failed.
bool write(Database &db, const Flags &hidden);

} // namespace HiddenColumns
