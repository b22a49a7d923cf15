#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Database;

// The reads of company detection (see supplier.h). A failed select counts
// as one without rows.
namespace Supplier {

// Every distinct company name of the records (Item.Name), in SQLite's order
// of the groups.
void eachStoredName(Database &db, const std::function<void(const QString &name)> &visit);

// The pages of one word search, each with its record's company: the pages
// whose stored text holds the one word of a one-word search, or the first
// word and the second or third of a three-word search. The words reach SQL
// as bound values inside LIKE ('%'||?||'%').
void eachPageWith(Database &db, const QStringList &words,
                  const std::function<void(const QString &name, const QString &text)> &visit);

} // namespace Supplier
