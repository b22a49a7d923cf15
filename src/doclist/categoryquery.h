#pragma once

#include <QStringList>

#include <optional>

class Database;

namespace CategoryQuery {

// Every distinct non-empty Item.Category of the archive, whatever the folder
// and the trash mark, in the order the query gives; connects first. nullopt
// when the connect or the query fails.
std::optional<QStringList> categories(Database &db);

} // namespace CategoryQuery
