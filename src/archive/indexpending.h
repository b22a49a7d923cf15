#pragma once

#include <optional>

#include <QString>

#include "kit/languages.h"

class Database;

// The mark of a text-index rebuild that an archive still waits for. It is
// kept in the archive itself, written together with the upgrade that asks
// for the rebuild (or, for the rebuild the user starts, before the first
// write of the maintenance run that comes first, and again by the rebuild
// before it reads any page) and removed together with the rebuilt index, so
// a rebuild cut short at any of its steps (the program killed, the session
// ended, the user's cancel) is started again at the next opening of that
// archive.
//
// Archives with a Config table keep it as the row Name "IndexRebuild", its
// Value telling who asked: "pending" an upgrade, "reindex" the user; early
// ones, before their Config table exists, as the Version row Item
// "IndexRebuild", which no version query matches (always an upgrade's).
namespace IndexPending {

// Who asked for the rebuild: the upgrade of an old file ends it without a
// word; the user, who asked for it from the preferences, is told of it.
// Asked: the user asked for it with the maintenance run, which marks it
// before its first write, and it has not begun; User: it had begun.
enum class Origin { Upgrade, Asked, User };

// Writes the mark, without committing; false on failure (the connection's
// error set). Marking twice leaves one mark, never going back in the order
// Upgrade, Asked, User (an upgrade's mark becomes the user's when the user
// asks; a begun rebuild's stays so).
bool mark(Database &db, Origin origin = Origin::Upgrade);

// Who asked for the rebuild the archive waits for; nullopt when it waits
// for none or the mark cannot be read.
std::optional<Origin> pending(Database &db);

// Whether the archive holds the mark; false when it cannot be read.
bool isMarked(Database &db);

// Removes every mark, without committing; true when there was none.
bool clear(Database &db);

// The message of an opening that starts again a rebuild the user had
// started and that was cut short.
inline constexpr Languages::Text Cons_Resumed{u"Main.Cons_DBIndexResumed",
    u"La réindexation de tous les documents pdf a été interrompue avant sa fin. "
    u"Elle reprend maintenant ; un message vous dira quand elle sera terminée."};
// The message of an opening that starts a rebuild the user had asked for
// with the maintenance run, which stopped before the rebuild could begin.
inline constexpr Languages::Text Cons_NotBegun{u"Main.Cons_DBIndexNotBegun",
    u"La réindexation de tous les documents pdf demandée avec la maintenance de la base de données "
    u"n'avait pas pu commencer : la maintenance s'est arrêtée avant. Elle commence maintenant ; "
    u"un message vous dira quand elle sera terminée."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_Resumed, Cons_NotBegun};

} // namespace IndexPending
