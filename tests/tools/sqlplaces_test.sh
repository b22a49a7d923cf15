#!/usr/bin/env bash
# Checks tools/sqlplaces.sh on a small source folder: the statements and
# pieces of statements it must name (file and line), the files it must
# refuse, and the texts, comments and files it must let pass.
#   sqlplaces_test.sh <path of sqlplaces.sh>
set -euo pipefail
check="$1"
source "$(dirname "${BASH_SOURCE[0]}")/expect.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
src="$work/src"
mkdir -p "$src/nav" "$src/archive" "$src/doc"

# Files whose every statement is in its place, and texts that are no SQL.
# The store and query files are those each folder lists in its core.
cat >"$src/nav/CMakeLists.txt" <<'CMAKE'
# kartovex_core(nav winrestore.cpp) in a comment lists nothing.
kartovex_core(nav navstore.cpp
    rules.cpp)
kartovex_widgets(nav pagestore.cpp)
kartovex_hub(winrestore.cpp)
CMAKE
cat >"$src/doc/CMakeLists.txt" <<'CMAKE'
kartovex_core(doc listquery.cpp storeview.cpp)
CMAKE
cat >"$src/archive/CMakeLists.txt" <<'CMAKE'
kartovex_core(archive database.cpp
    schema.cpp)
kartovex_hub(winadddb.cpp windbpath.cpp)
CMAKE
cat >"$src/archive/database.cpp" <<'CPP'
auto a = QStringLiteral("SELECT ID FROM Item");
auto b = QStringLiteral("select id from ") + table;
CPP
cat >"$src/archive/schema.h" <<'CPP'
inline const char *s = "create table Item (ID integer)";
CPP
cat >"$src/archive/winadddb.cpp" <<'CPP'
auto caption = QStringLiteral("Create a new Database");
CPP
cat >"$src/nav/navstore.cpp" <<'CPP'
auto a = QStringLiteral("DELETE FROM Book WHERE Typ=?");
CPP
cat >"$src/doc/listquery.h" <<'CPP'
inline const char *q = "UPDATE Item SET Typ=?";
CPP
cat >"$src/nav/rules.cpp" <<'CPP'
// SELECT ID FROM Item, in a comment
/* "DELETE FROM Item" in a block
   comment, "PRAGMA data_version" too */
const QString page = QStringLiteral("<meta http-equiv=\"pragma\" content=\"no-cache\" />");
const QString caption = QStringLiteral("Select the folder to update, then set it");
const QChar quote('"'); const QString after = QStringLiteral("Begin or commit nothing");
const int big = 1'000'000; const QString hint = QStringLiteral("Drop the files here");
auto regex = QStringLiteral(R"((?<web>\bhttps?://[^\s<>"]+))");
const QString escaped = QStringLiteral("a \"quoted\" word\\");
const QString keys = QStringLiteral("SELECTED_ROWS,DROPDOWN,ONBEGIN,AUTOCOMMIT");
const QString words = QStringLiteral("drop the files here, update, then set it, or select all");
const QStringList mail = {QStringLiteral("--attach"), QStringLiteral("mailto:?attach=")};
const QString more = QStringLiteral("begin or commit nothing, delete it from the list");
const QString where = QStringLiteral("Shows where it is kept, where the files go");
const QString order = QStringLiteral("In the order by date; Update Database error:");
const QString url = QStringLiteral("https://example.org/?select=1&from=2");
const QString line = QStringLiteral("Commit the changes"); const QString word = QStringLiteral("Begin");
// Sentences, keys and codes that hold the words of SQL, each alone.
const QString texts[] = {
    QStringLiteral("Move the records from the list to the trash"),
    QStringLiteral("Records from 2020 and 2021"),
    QStringLiteral("Order by date"),
    QStringLiteral("Where is the file?"),
    QStringLiteral("Set the value and save"),
    QStringLiteral("Update"),
    QStringLiteral("Delete"),
    QStringLiteral("Select all"),
    QStringLiteral("From: %1"),
    QStringLiteral("Values must be positive"),
    QStringLiteral("Group"),
    QStringLiteral("Set as default"),
    QStringLiteral("Delete the records from the folder \"%1\"?"),
    QStringLiteral("Export %1 records from %2"),
    QStringLiteral("Update the records where the tag is set"),
    QStringLiteral("Set it on the table"),
    QStringLiteral("from here"),
    QStringLiteral("Page %1 of %2"),
    QStringLiteral("Sélectionner les documents à mettre à jour"),
    QStringLiteral("Main.Cons_Update"),
    QStringLiteral("IN"), QStringLiteral("null"), QStringLiteral("Count"), QStringLiteral(" and "),
    QStringLiteral("Key: Delete, Backspace"),
    QStringLiteral("Delete a folder that is not empty?"),
    QStringLiteral("These documents could not be read and were left out:"),
    QStringLiteral("$$: it can be read in more than one way, or not as a number at all."),
    QStringLiteral("Drag the currencies from the list on the right to the one on the left."),
    QStringLiteral("Archive %1 (from %2) could not be opened"),
    QStringLiteral("Select as many files as you want"),
    QStringLiteral("The statement takes %1 values, %2 given"),
    QStringLiteral("Cancel to do nothing"),
    QStringLiteral("Time: 10:30"),
    QStringLiteral("Records 1 to 20 of 300"),
    QStringLiteral("Keep these and those in (brackets)"),
};
CPP
printf 'SELECT ID FROM Item\n' >"$src/nav/notes.txt"

if ! out="$(bash "$check" "$src" 2>&1)"; then
  echo "FAIL: a folder without misplaced SQL was refused:" >&2
  echo "$out" >&2
  exit 1
fi

# Statements out of place, each with the line its literal starts on.
cat >"$src/nav/navrows.cpp" <<'CPP'
#include "navigation/navrows.h"
auto a = QStringLiteral("SELECT %1 FROM Item WHERE Typ=?").arg(column); // a comment "PRAGMA"
auto b = QStringLiteral("UPDATE Item "
                        "SET Typ=? WHERE ID=?");
auto c = QStringLiteral("DELETE from Config where Name=?");
auto d = QStringLiteral(R"(PRAGMA data_version)");
CPP
cat >"$src/doc/labels.h" <<'CPP'
inline const char *e = "INSERT OR REPLACE INTO Config (Name,Value) VALUES (?,?)";
inline const char *f = "CREATE TEMP TABLE Keys (ID INTEGER)";
inline const char *g = "CREATE INDEX IF NOT EXISTS i ON Scan (ItemID)";
inline const char *h = "DROP TABLE IF EXISTS temp.Keys";
inline const char *i = "BEGIN";
inline const char *j = "COMMIT";
inline const char *k = "ATTACH DATABASE ? AS rebuilt";
CPP
expected="doc/labels.h:1
doc/labels.h:2
doc/labels.h:3
doc/labels.h:4
doc/labels.h:5
doc/labels.h:6
doc/labels.h:7
nav/navrows.cpp:2
nav/navrows.cpp:3
nav/navrows.cpp:5
nav/navrows.cpp:6"

# One probe per statement the code may write in small letters, in mixed
# case, in pieces (a clause alone, a keyword alone, words between
# placeholders, a condition) or without an INSERT, and per file whose name holds "store"
# or "query" or that lies in archive/ but that is no core's store or query
# file nor the archive's core: its file and the literal, named on line 1.
probes="$(cat <<'TABLE'
sql/select.cpp|select ID, Typ from Item where Typ=?
sql/selectmixed.cpp|Select id From records
sql/selectpiece.cpp|select id from ") + table + QStringLiteral("
sql/selectargs.cpp|select %1 from %2
sql/selectcall.cpp|select changes()
sql/insert.cpp|insert or ignore into Config (Name) values (?)
sql/insertmixed.cpp|Insert Into Config (Name) Values (?)
sql/insertpiece.cpp|INSERT INTO ") + table + QStringLiteral(" (Name) VALUES (?)
sql/replace.cpp|REPLACE INTO Config (Name,Value) VALUES (?,?)
sql/replacesmall.cpp|replace into Config values (?,?)
sql/alter.cpp|ALTER TABLE Item ADD COLUMN Notes TEXT
sql/altersmall.cpp|alter table Item rename to Old
sql/update.cpp|update Item set Typ=? where ID=?
sql/updatepiece.cpp|Update ") + table + QStringLiteral(" Set Typ=?
sql/delete.cpp|delete from Scan where ItemID=?
sql/deletepiece.cpp|delete from ") + table + QStringLiteral("
sql/where.cpp| where ItemID in (%1)
sql/create.cpp|create temp table Keys (ID integer)
sql/drop.cpp|drop index if exists ScanItem
sql/pragma.cpp|pragma user_version
sql/begin.cpp|begin immediate
sql/savepoint.cpp|savepoint merge
sql/escaped.cpp|Select ID\nFrom Item
nav/winrestore.cpp|DELETE FROM Item WHERE ID=?
nav/pagestore.cpp|SELECT Data FROM Scan
nav/pagestore.h|SELECT Data FROM Scan
doc/storeview.cpp|SELECT Data FROM Scan
doc/querytext.h|SELECT Data FROM Scan
archive/winadddb.h|SELECT Name FROM Config
archive/windbpath.cpp|delete from Config where Name=?
archive/sqlcondition.h|SELECT ID FROM Item
sql/piece.cpp|select id
sql/fromwhere.cpp| from Item where Typ
sql/clause.cpp| order by upper(Name) desc
sql/word.cpp|select
sql/args.cpp|%1 from %2
sql/join.cpp| left join Scan on Scan.ItemID=Item.ID
sql/on.cpp| on Scan.ItemID = Item.ID
sql/and.cpp| and Typ=?
sql/compare.cpp|Typ=?
sql/like.cpp|Tags like ?
sql/concat.cpp|'%'||?||'%'
sql/caps.cpp| WHERE 
sql/orderpiece.cpp|ORDER BY Name
sql/groupcaps.cpp| GROUP BY Typ
sql/selectas.cpp|select ID as n
sql/selectlist.cpp|select ID, Typ
sql/andin.cpp| and Scan.ItemID in (%1)
sql/ornull.cpp| or Note is null
sql/named.cpp|Typ = :typ
sql/numbered.cpp|Typ = ?1
sql/atname.cpp|Typ=@typ
sql/conflict.cpp| on conflict(ID) do nothing
sql/upsert.cpp| do update set
sql/limit.cpp| limit 1
sql/offset.cpp| LIMIT 1 OFFSET 10
TABLE
)"
mkdir -p "$src/sql"
while IFS='|' read -r file statement; do
  printf 'auto q = QStringLiteral("%s");\n' "$statement" >"$src/$file"
done <<<"$probes"
expected="$(printf '%s\n' "$expected" "$(awk -F'|' '{ print $1 ":1" }' <<<"$probes")" | LC_ALL=C sort)"

# Statements that code joins at run time: each piece that holds SQL is
# named, on its line.
cat >"$src/sql/runtime.cpp" <<'CPP'
auto a = QStringList{QStringLiteral("select"), QStringLiteral("id")}.join(QLatin1Char(' '));
auto b = QString(QStringLiteral("%1 from %2")).arg(columns, table);
auto c = QStringLiteral("select id")
    + QStringLiteral(" from Item where Typ")
    + QStringLiteral("=?");
CPP
expected="$(printf '%s\n' "$expected" sql/runtime.cpp:1 sql/runtime.cpp:2 sql/runtime.cpp:3 sql/runtime.cpp:4 | LC_ALL=C sort)"

# Sources of another extension are refused whatever they hold.
printf 'auto q = 1;\n' >"$src/sql/other.hpp"
printf 'auto q = QStringLiteral("SELECT 1");\n' >"$src/sql/other.cc"
refused="sql/other.cc
sql/other.hpp"

run_check "$src"
# Each find as "file:line", each file refused as its name.
found="$(sed -n -e 's/^\([^: ]*:[0-9]*\): .*/\1/p' -e '/^[^ :]*$/p' <<<"$out" | LC_ALL=C sort -u)"
expect_named "misplaced SQL" "$found" "$(printf '%s\n' "$expected" "$refused" | LC_ALL=C sort)"
echo "$out" | grep -qF 'nav/navrows.cpp:3: UPDATE Item SET Typ=? WHERE ID=?' || {
  echo "FAIL: adjacent literals are not named as one statement:" >&2
  echo "$out" >&2
  exit 1
}
echo "PASS"
