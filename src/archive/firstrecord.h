#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include "archive/writerun.h"

class Database;

// The record that holds the user guide, stored in the first archive made on
// the first run: folder "DO", category and reference from the help texts,
// one PDF page with its preview and its extracted text.
namespace FirstRecord {

// Whether a company name is the guide record's: "Brovik Kartovex V" and a
// version of any run, so the guide of an archive made by an older version
// is known too. "Brovik Kartovex V4.6" -> true, "Brovik Kartovex V." -> true
// (a run without a version), "Brovik Kartovex" -> false, "Garage" -> false.
bool isGuideName(const QString &name);

// The guide's page as it is stored.
struct Page
{
    QByteArray preview;
    QByteArray image;
    QString typ;
    QString fileName;
    QString text; // extracted and folded
};

// The record's search text: six fields, folded, e.g. in French
//   "aide|brovik kartovex v4.6|guide de l’utilisateur|05.03.24|00.00|chf"
QString searchText(const QDate &date, const QString &lightVersion, const QLocale &locale = QLocale(),
                   const QString &lang = {});

// Writes the Item row, its page and its text row through `db` and commits
// them together. When a row cannot be written nothing of the record stays
// and the connection's error is handed back (shown under Languages::Cons_Error).
Result<void> write(Database &db, const QDateTime &now, const QString &lightVersion, const Page &page,
           const QLocale &locale = QLocale(), const QString &lang = {});

} // namespace FirstRecord
