#pragma once

#include <QDate>
#include <QString>

#include "archive/sqlcondition.h"

// Which records of Item a filter selects, as condition objects (SQL with `?`
// plus its values), never SQL text put together from names or codes. The
// navigation rows carry them; the list query and the counts join them.
//
// Two kinds: a record condition is a whole condition on Item (every one but
// the trash's begins with "Not ToDel"); a date condition is a fragment that
// is joined to a record condition with AND.
namespace ItemFilters {

// Record conditions.
SqlCondition allData();                 // Not ToDel and Typ<>'XX'
SqlCondition folder(const QString &code);
// A folder's sub-row: option 1 company (Name), 2 reference (Info), 3 category.
SqlCondition folderValue(const QString &code, int option, const QString &value);
SqlCondition categories();
SqlCondition category(const QString &value);
SqlCondition tags();
// Records whose tag list holds `name` as one whole tag; "%" and "_" in the
// name are literal. "car" selects "car", "a</tags>car", "car</tags>b",
// "a</tags>car</tags>b", never "carpet" or "my car".
SqlCondition tag(const QString &name);
SqlCondition warranties();
// A warranty ending `today` is still running; duration 0 is unlimited.
SqlCondition warrantyRunning(const QDate &today);
SqlCondition warrantyEnded(const QDate &today);
SqlCondition contracts();
SqlCondition contract(int state);
SqlCondition trash();

// Date conditions.
SqlCondition year(const QString &year);
SqlCondition since(const QDate &date);

// The Item column of a folder's sub-row option: 1 "Name", 2 "Info",
// 3 "Category"; "" for any other option.
QString folderColumn(int option);

} // namespace ItemFilters
