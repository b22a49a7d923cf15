#!/usr/bin/env bash
# Fails when SQL text sits where it does not belong: a string literal of a
# .cpp or .h file under src/ that holds a statement, outside src/archive/ and
# outside the cores' store and query files: a <name>store.cpp or
# <name>query.cpp that its folder's CMakeLists.txt lists in the folder's core
# (kartovex_core), and its header. Each find is listed as "file:line:
# literal", the file named from the source folder.
#   tools/sqlplaces.sh [source folder]      (default: src/ of this project)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-$here/src}"
cd "$folder"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The store and query files of each core, as "folder/name.cpp" and
# "folder/name.h", from the sources its kartovex_core(<folder> ...) lists.
for list in */CMakeLists.txt; do
  [ -f "$list" ] || continue
  dir="${list%/CMakeLists.txt}"
  sed 's/#.*//' "$list" | tr '\n' ' ' | { grep -oE 'kartovex_core\([^)]*\)' || true; } |
    sed -E 's/^kartovex_core\(//; s/\)$//' | tr -s ' \t' '\n' | sed 1d |
    { grep -E '^[A-Za-z0-9_]+(store|query)\.cpp$' || true; } |
    while read -r source; do
      echo "$dir/$source"
      echo "$dir/${source%.cpp}.h"
    done
done >"$work/allowed"

found="$(find . \( -name '*.cpp' -o -name '*.h' \) -not -path './archive/*' -print | sed 's|^\./||' |
  { grep -vxF -f "$work/allowed" || true; } | LC_ALL=C sort | tr '\n' '\0' | xargs -0 -r awk -v quote="'" '
  # A keyword in any case: "from" -> "[Ff][Rr][Oo][Mm]".
  function anyCase(word,    i, c, out) {
    for (i = 1; i <= length(word); ++i) {
      c = substr(word, i, 1)
      out = out "[" toupper(c) tolower(c) "]"
    }
    return out
  }
  function isSql(text,    w, e, s, ident) {
    w = "(^|[^A-Za-z0-9_])"
    e = "([^A-Za-z0-9_]|$)"
    s = "[ \t\n]+"
    ident = "[A-Za-z_\"][A-Za-z0-9_.\"]*"
    # In capitals, the keywords count as the code writes its statements.
    if (text ~ (w "(SELECT|DROP|PRAGMA|BEGIN|COMMIT|ROLLBACK|SAVEPOINT|VACUUM|ANALYZE|ATTACH)" e) \
        || text ~ (w "INSERT" e ".*" w anyCase("into") e) \
        || text ~ (w "REPLACE" s anyCase("into") e) \
        || text ~ (w "UPDATE" e ".*" w anyCase("set") e) \
        || text ~ (w "DELETE" s anyCase("from") e) \
        || text ~ (w "ALTER" s anyCase("table") e) \
        || text ~ (w "CREATE" s "([A-Za-z]+" s ")?(" anyCase("table") "|" anyCase("index") ")" e))
      return 1
    # In small letters, only in the shape of a statement, so that the words
    # of a sentence ("drop the files", "update, then set") are not taken
    # for SQL.
    return text ~ (w "select" s ".*[^A-Za-z0-9_]" anyCase("from") s ident) \
        || text ~ (w "select" s "([0-9*?]|[A-Za-z_]+[ \t]*[(])") \
        || text ~ (w "(insert|replace)" s "(" anyCase("or") s "[A-Za-z]+" s ")?" anyCase("into") s ident) \
        || text ~ (w "update" s "(" anyCase("or") s "[A-Za-z]+" s ")?" ident s anyCase("set") s) \
        || text ~ (w "delete" s anyCase("from") s ident) \
        || text ~ (w "(alter|drop)" s "(" anyCase("table") "|" anyCase("index") "|" anyCase("view") "|" anyCase("trigger") ")" e) \
        || text ~ (w "create" s "([A-Za-z]+" s ")*(" anyCase("table") "|" anyCase("index") "|" anyCase("view") "|" anyCase("trigger") ")" s ident) \
        || text ~ (w "pragma" s ident) \
        || text ~ (w "begin" s "(" anyCase("immediate") "|" anyCase("exclusive") "|" anyCase("deferred") "|" anyCase("transaction") ")" e) \
        || text ~ (w "(rollback" s anyCase("to") "|savepoint" s ident "|attach" s anyCase("database") "|vacuum" s anyCase("into") ")" e)
  }
  function flush() {
    if (inLiteral && isSql(literal))
      printf "%s:%d: %s\n", name, literalLine, literal
    inLiteral = 0
    literal = ""
  }
  function begin(at) {
    if (!inLiteral) {
      inLiteral = 1
      literalLine = at
    }
  }
  FNR == 1 {
    flush()
    name = FILENAME
    sub(/^\.\//, "", name)
    state = "code"
  }
  {
    line = $0
    i = 1
    n = length(line)
    while (i <= n) {
      if (state == "comment") {
        end = index(substr(line, i), "*/")
        if (!end) { i = n + 1; break }
        i += end + 1
        state = "code"
        continue
      }
      if (state == "raw") {
        end = index(substr(line, i), rawEnd)
        if (!end) { literal = literal substr(line, i) "\n"; i = n + 1; break }
        literal = literal substr(line, i, end - 1)
        i += end - 1 + length(rawEnd)
        state = "code"
        continue
      }
      c = substr(line, i, 1)
      two = substr(line, i, 2)
      if (two == "//")
        break
      if (two == "/*") {
        state = "comment"
        i += 2
        continue
      }
      if (c == quote) {
        # A character literal, or a digit separator between two digits.
        if (i > 1 && substr(line, i - 1, 1) ~ /[0-9A-Fa-f]/ && substr(line, i + 1, 1) ~ /[0-9A-Fa-f]/) {
          ++i
          continue
        }
        flush()
        ++i
        while (i <= n && substr(line, i, 1) != quote)
          i += substr(line, i, 1) == "\\" ? 2 : 1
        ++i
        continue
      }
      if (c == "\"") {
        begin(FNR)
        if (i > 1 && substr(line, i - 1, 1) == "R") {
          open = index(substr(line, i + 1), "(")
          rawEnd = ")" substr(line, i + 1, open - 1) "\""
          i += open + 1
          state = "raw"
          continue
        }
        ++i
        while (i <= n && (d = substr(line, i, 1)) != "\"") {
          literal = literal (d == "\\" ? substr(line, i, 2) : d)
          i += d == "\\" ? 2 : 1
        }
        ++i
        continue
      }
      if (c !~ /[ \t\r]/)
        flush()
      ++i
    }
  }
  END { flush() }
  ')"

if [ -n "$found" ]; then
  echo "SQL text in $folder outside archive/ and the cores' *store / *query files:" >&2
  echo "$found" >&2
  exit 1
fi
echo "SQL text in $folder only in archive/ and the cores' *store / *query files."
