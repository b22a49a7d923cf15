#pragma once

class Database;

// The mark of a text-index rebuild that an archive still waits for. It is
// kept in the archive itself, written together with the upgrade that asks
// for the rebuild and removed together with the rebuilt index, so a rebuild
// cut short (the program killed, the session ended, the user's cancel) is
// started again at the next opening of that archive.
//
// Archives with a Config table keep it as the row Name "IndexRebuild";
// early ones, before their Config table exists, as the Version row Item
// "IndexRebuild", which no version query matches.
namespace IndexPending {

// Writes the mark, without committing; false on failure (the connection's
// error set). Marking twice leaves one mark.
bool mark(Database &db);

// Whether the archive holds the mark; false when it cannot be read.
bool isMarked(Database &db);

// Removes every mark, without committing; true when there was none.
bool clear(Database &db);

} // namespace IndexPending
