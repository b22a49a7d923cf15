#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;

// The values the form proposes from earlier records, and the filling of a
// record from a company's latest records, over an archive connection. Typed
// texts reach SQL only as bound values; "%" and "_" in them stay LIKE's
// wildcards, and LIKE ignores the case of A to Z only. Every record counts,
// trash included. Failed queries give nothing.
namespace Suggestions {

// The distinct stored values containing the text (trimmed), each as stored,
// blanks included; values empty or made of blanks are skipped. The order is
// SQLite's order of the groups.
//   stored "O'Brien", "Garage du Lac"; typed "o'b" -> ["O'Brien"]
//   typed "a_e" matches "Garage" ("_" is any one character)
QStringList categories(Database &db, const QString &typed);
QStringList companies(Database &db, const QString &typed);
// The references among the records whose company contains `company`.
QStringList references(Database &db, const QString &company, const QString &typed);

// Every distinct non-empty category, for the category field's menu.
QStringList categoryMenu(Database &db);

// What a company's latest records give the form: each value from the group
// (of that column's values) holding the newest save date. A value is absent
// when the company has no record or the newest group's value is empty.
struct Category
{
    QString name;
    bool warranty = false;
    qint64 warrantyTime = 0;
};
struct AutoFill
{
    std::optional<QString> reference;
    std::optional<QString> folderCode;   // not asked while the folder was chosen on the form
    std::optional<Category> category;    // the warranty comes from that group's newest record
};
// The company (trimmed) matches as a substring of Item.Name; nothing when it
// is empty or `db` does not connect.
AutoFill autoFill(Database &db, const QString &company, bool folderChosen);

} // namespace Suggestions
