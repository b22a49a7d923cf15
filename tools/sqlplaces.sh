#!/usr/bin/env bash
# Fails when SQL text sits where it does not belong: a string literal of a
# source under src/ that holds a statement or a piece of one, outside the
# archive's core (the sources kartovex_core(archive ...) lists, and the
# headers of their names) and the cores' store and query files (a
# <name>store.cpp or <name>query.cpp that its folder's CMakeLists.txt lists
# in the folder's core, and its header). Literals are read as the compiler
# joins them: adjacent literals make one, raw literals count, comments and
# character literals do not. A literal holds SQL when it holds, as whole
# words in any case:
#   - a keyword of a statement or a clause in capitals ("SELECT", " WHERE ");
#   - only the words of SQL, one of them starting a clause, in lower case
#     or in capitals, with placeholders, numbers and signs between
#     ("select", " from ", "%1 from %2", " limit 1"): the words code joins
#     at run time;
#   - the shape of a statement or of a clause: a keyword and a name, then a
#     sign of SQL or another clause's keyword (" from Item where Typ",
#     " order by upper(Name) desc"), a condition joined to another
#     (" and Scan.ItemID in (%1)", " or Note is null"), a name compared
#     with a placeholder ("Typ=?", "Typ = :typ", "Typ=?1", "Typ=@typ"), a
#     pattern ("like ?"), an upsert's clause (" on conflict(ID)",
#     " do update set"), or a piece that is a keyword in lower case or
#     capitals and a name ("select id");
# a word of a sentence where the name would stand ("from the list") is no
# name, and a sentence's first word has a capital, so texts pass ("Select
# the folder to update, then set it", "Delete", "Order by date").
# Sources are .cpp and .h; a C or C++ file of
# another extension under src/ is refused. Each find is listed as
# "file:line: literal", the file named from the source folder.
#   tools/sqlplaces.sh [source folder]      (default: src/ of this project)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-$here/src}"
cd "$folder"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The files SQL text may live in, as "folder/name.cpp" and "folder/name.h":
# every source of the archive's core, and the store and query files of each
# core, from the sources its kartovex_core(<folder> ...) lists.
for list in */CMakeLists.txt; do
  [ -f "$list" ] || continue
  dir="${list%/CMakeLists.txt}"
  sed 's/#.*//' "$list" | tr '\n' ' ' | { grep -oE 'kartovex_core\([^)]*\)' || true; } |
    sed -E 's/^kartovex_core\(//; s/\)$//' | tr -s ' \t' '\n' | sed 1d |
    { if [ "$dir" = archive ]; then grep -E '\.cpp$'; else grep -E '^[A-Za-z0-9_]+(store|query)\.cpp$'; fi || true; } |
    while read -r source; do
      echo "$dir/$source"
      echo "$dir/${source%.cpp}.h"
    done
done >"$work/allowed"

# What the compiler would read under another name is refused.
refused="$(find . -type f \( -iname '*.c' -o -iname '*.cc' -o -iname '*.cxx' -o -iname '*.c++' -o -iname '*.cp' \
  -o -name '*.CPP' -o -iname '*.hpp' -o -iname '*.hh' -o -iname '*.hxx' -o -iname '*.h++' -o -name '*.H' \
  -o -iname '*.inl' -o -iname '*.ipp' -o -iname '*.tpp' -o -iname '*.tcc' -o -iname '*.inc' \) -print |
  sed 's|^\./||' | LC_ALL=C sort)"

found="$(find . -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' |
  { grep -vxF -f "$work/allowed" || true; } | LC_ALL=C sort | tr '\n' '\0' | xargs -0 -r awk -v quote="'" '
  # The words of SQL, lower case: the keywords that start a statement or a
  # clause, and the others.
  BEGIN {
    split("select insert update delete replace from where having join values set into limit offset union " \
          "order group create drop alter pragma begin commit rollback savepoint release vacuum attach detach " \
          "analyze returning", list, " ")
    for (i in list) clause[list[i]] = 1
    split("and or not in is null like glob escape as on by asc desc collate nocase distinct all exists " \
          "between case when then else end table index view trigger temp if primary key unique default " \
          "integer text blob real count max min sum avg upper lower coalesce ifnull length substr cast " \
          "immediate exclusive deferred transaction to inner left outer cross using database", list, " ")
    for (i in list) other[list[i]] = 1
    split("the a an this that these those it its your my our their his her them you us me there here", list, " ")
    for (i in list) pronoun[list[i]] = 1
  }
  # A piece made of the words of SQL alone, lower case or capitals, one of them
  # at least one that starts a clause ("select", " from ", " order by ", "%1 from %2"),
  # with placeholders and the signs of SQL between: what code joins at run time.
  function onlySqlWords(text,    rest, word, clauses) {
    rest = text
    clauses = 0
    while (match(rest, /[A-Za-z_][A-Za-z0-9_]*/)) {
      word = substr(rest, RSTART, RLENGTH)
      if (substr(rest, 1, RSTART - 1) !~ /^([ \t\n\r=<>!?(),*.;|0-9]|%[0-9]+)*$/) return 0
      rest = substr(rest, RSTART + RLENGTH)
      if (word != tolower(word) && word != toupper(word)) return 0
      word = tolower(word)
      if (word in clause) ++clauses
      else if (!(word in other)) return 0
    }
    return clauses > 0 && rest ~ /^([ \t\n\r=<>!?(),*.;|0-9]|%[0-9]+)*$/
  }
  # Whether `t` matches `shape`, a keyword then a name: the words of a
  # sentence that stand where a name would ("from the list", "set it") are
  # no name.
  function clauseShape(t, shape,    rest, piece, word) {
    rest = t
    while (match(rest, shape)) {
      piece = substr(rest, RSTART, RLENGTH)
      sub(/^[^a-z]*[a-z]+([ \t]+by)?[ \t]+/, "", piece)
      word = piece
      sub(/[^a-z0-9_].*/, "", word)
      if (!(word in pronoun)) return 1
      rest = substr(rest, RSTART + 1)
    }
    return 0
  }
  function isSql(text,    w, e, s, ident, t, name) {
    w = "(^|[^A-Za-z0-9_])"
    e = "([^A-Za-z0-9_]|$)"
    # In capitals, the keywords of statements and clauses count anywhere, as
    # the code writes its statements.
    if (text ~ (w "(SELECT|INSERT|UPDATE|DELETE|FROM|WHERE|HAVING|JOIN|VALUES|LIMIT|UNION|CREATE|DROP|ALTER|PRAGMA|BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|VACUUM|ANALYZE|ATTACH|DETACH|ORDER[ \t]+BY|GROUP[ \t]+BY)" e))
      return 1
    if (onlySqlWords(text))
      return 1
    # In any case, in the shape of a statement or of a piece of one that
    # code joins to others ("delete from " + table, " where ID=?"), so that
    # the words of a sentence ("drop the files", "update, then set") are not
    # taken for SQL.
    t = tolower(text)
    gsub(/[\n\r]/, " ", t)
    s = "[ \t]+"
    ident = "[][a-z_\"`%][][a-z0-9_.\"`%]*"
    # A name as SQL writes one: a column, a column of a table, a call, a placeholder.
    name = "([a-z_][a-z0-9_]*([.][a-z_][a-z0-9_]*)?([ \t]*[(][^()]*[)])?|%[0-9]+|[?]|:[a-z_][a-z0-9_]*|[*])"
    if (t ~ (w "select" s ".*[^a-z0-9_]from" e) \
        || t ~ (w "select" s "([0-9*?%]|distinct" e "|[a-z_]+[ \t]*[(])") \
        || t ~ (w "(insert|replace)" s "(or" s "[a-z]+" s ")?into" e) \
        || t ~ (w "update" s "(or" s "[a-z]+" s ")?" ident s "set" e) \
        || t ~ (w "delete" s "from" e) \
        || t ~ (w "(alter|drop)" s "(table|index|view|trigger)" e) \
        || t ~ (w "create" s "([a-z]+" s ")*(table|index|view|trigger)" e) \
        || t ~ (w "pragma" s ident) \
        || t ~ (w "begin" s "(immediate|exclusive|deferred|transaction)" e) \
        || t ~ (w "(rollback" s "to|(release" s ")?savepoint" s ident "|attach" s "database|detach" s "database|vacuum" s "into)" e) \
        || t ~ (w "where" s ident "[ \t]*(=|<|>|!=|" s "(not" s ")?(in[ \t]*[(]|(like|glob|between)" e ")|" s "is" s "(not" s ")?null" e ")") \
        || t ~ (w "values" "[ \t]*[(][ \t]*[?:@$%]") \
        || t ~ (w "(order|group)" s "by" s ident "([ \t]*,|" s "(asc|desc|collate|limit)" e ")") \
        || t ~ (w "set" s ident "[ \t]*=[ \t]*[?:@$%]"))
      return 1
    # A keyword that starts a clause, a name, then a sign of SQL or the
    # keyword of another clause (" from Item where Typ", " order by
    # upper(Name) desc", " on Scan.ItemID=Item.ID", "select id, Typ"); a
    # name compared with a placeholder ("Typ=?"), a pattern ("Tags like
    # ?"), a placeholder joined to text ("\047%\047||?").
    if (clauseShape(t, w "(select|from|where|set|having|join|into|update|order" s "by|group" s "by|limit)" s name \
                       "([ \t]*(=|<|>|!=|[(])|" s "(from|where|set|values|order|group|having|limit|offset|join|union|using|asc|desc|collate)" e ")") \
        || clauseShape(t, w "(and|or|on|not)" s name "([ \t]*(=|<|>|!=)|" s "(not" s ")?(in[ \t]*[(]|(like|glob|between)" e "|is" s "(not" s ")?null" e "))") \
        || t ~ (w "on" s "conflict" e) || t ~ (w "do" s "update" s "set" e) \
        || clauseShape(t, w "select" s name "[ \t]*(,|" s "as" e ")") \
        || t ~ (w "[a-z_][a-z0-9_.]*[ \t]*(=|<>|!=|<=|>=|<|>)[ \t]*([?][0-9]*|[:@$][a-z_][a-z0-9_]*)" e) \
        || t ~ (w "(like|glob)" s "(\047|[?]|%[0-9]|:[a-z_])") \
        || t ~ /[|][|][ \t]*[?]|[?][ \t]*[|][|]/)
      return 1
    # A piece that starts with the keyword of a clause and a name, and ends
    # there ("select id", " where Typ"), the keyword in lower case or in
    # capitals: the first word of a sentence ("Set it") has a capital.
    if (text ~ /^[ \t]*([a-z]+|[A-Z]+)[ \t]/ &&
        clauseShape(t, "^[ \t]*(select|from|where|set|having|join|into|update|order" s "by|group" s "by|limit)" s name "[ \t]*$"))
      return 1
    return 0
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
          literal = literal (d != "\\" ? d : substr(line, i + 1, 1) ~ /[ntr]/ ? " " : substr(line, i, 2))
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

if [ -n "$refused" ]; then
  echo "Sources in $folder that are not .cpp or .h, which this check does not read:" >&2
  echo "$refused" >&2
fi
if [ -n "$found" ]; then
  echo "SQL text in $folder outside the archive's core and the cores' *store / *query files:" >&2
  echo "$found" >&2
fi
if [ -n "$refused" ] || [ -n "$found" ]; then
  exit 1
fi
echo "SQL text in $folder only in the archive's core and the cores' *store / *query files."
