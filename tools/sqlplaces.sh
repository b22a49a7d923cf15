#!/usr/bin/env bash
# Fails when SQL text sits where it does not belong: a string literal of a
# .cpp or .h file under src/ that holds a statement, outside src/archive/ and
# outside the files whose names hold "store" or "query". Each find is listed
# as "file:line: literal", the file named from the source folder.
#   tools/sqlplaces.sh [source folder]      (default: src/ of this project)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-$here/src}"
cd "$folder"

# Keywords count in capitals, as the code writes its statements, so that an
# interface text (the "pragma" of an HTML page) is not taken for SQL.
# Adjacent literals ("SELECT a " "FROM b") are read as one, comments are not
# read at all.
found="$(find . \( -name '*.cpp' -o -name '*.h' \) -not -path './archive/*' -not -name '*store*' \
  -not -name '*query*' -print0 | LC_ALL=C sort -z | xargs -0 -r awk -v quote="'" '
  function isSql(text,    w, e) {
    w = "(^|[^A-Za-z0-9_])"
    e = "([^A-Za-z0-9_]|$)"
    return text ~ (w "(SELECT|DROP|PRAGMA|BEGIN|COMMIT|ROLLBACK|SAVEPOINT|VACUUM|ANALYZE|ATTACH)" e) \
        || text ~ (w "INSERT" e ".*" w "[Ii][Nn][Tt][Oo]" e) \
        || text ~ (w "UPDATE" e ".*" w "[Ss][Ee][Tt]" e) \
        || text ~ (w "DELETE[ \t]+[Ff][Rr][Oo][Mm]" e) \
        || text ~ (w "CREATE[ \t]+([A-Za-z]+[ \t]+)?([Tt][Aa][Bb][Ll][Ee]|[Ii][Nn][Dd][Ee][Xx])" e)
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
  echo "SQL text in $folder outside archive/ and the *store / *query files:" >&2
  echo "$found" >&2
  exit 1
fi
echo "SQL text in $folder only in archive/ and the *store / *query files."
