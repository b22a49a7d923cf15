#!/usr/bin/env bash
# Fails when a class named in tools/publicmethods.txt declares as many public
# member functions as its row allows, or more: each row holds a header (from
# the project's root), a class it defines and the count the class stays under.
#   tools/publicmethods.sh [project root]     (default: this project)
# It reads the header's text, so it counts what the class itself declares in
# its public sections, public slots included: constructors, the destructor,
# operators, static functions, overrides of a base's virtual functions,
# functions with a body in the class, functions Qt's marks make callable by
# name (Q_INVOKABLE, Q_SLOT, Q_SCRIPTABLE) and a base's functions made public
# again (using Base::f, each such line one); it leaves out nested types and
# what they declare, data members (a std::function member too), friends,
# type aliases, deleted functions, Qt's signals (a signals section or
# Q_SIGNAL: the class's own news, which no other class calls) and Qt's other
# macros (Q_OBJECT, Q_PROPERTY, ...).
# What it cannot see: members a macro declares, and what the class inherits
# without declaring it again. A class it cannot find fails the row.
# CI runs it, and so does tests/mainwindow/ownership_test.cpp.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
table="$root/tools/publicmethods.txt"
if [ ! -f "$table" ]; then
  echo "no table $table" >&2
  exit 1
fi

# Prints the public member functions of class $2 in header $1, one a line
# (the declaration's text up to its parameters); "-" alone when the class
# is not defined there.
public_functions() {
  awk -v cls="$2" '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    # The text without template arguments, so that std::function<bool(int)>
    # holds no parenthesis.
    function untemplated(s,   t) {
      t = s
      while (t ~ /<[^<>]*>/)
        gsub(/<[^<>]*>/, "", t)
      return t
    }
    function classify(text,   t, head) {
      t = trim(text)
      gsub(/[ \t]+/, " ", t)
      if (t == "" || access != "public")
        return
      # The marks of Qt before a function: callable by name, still a
      # function; a signal is the news of the class.
      while (t ~ /^(Q_INVOKABLE|Q_SLOT|Q_SCRIPTABLE|Q_REVISION *\([^)]*\)) */) {
        sub(/^(Q_INVOKABLE|Q_SLOT|Q_SCRIPTABLE|Q_REVISION *\([^)]*\)) */, "", t)
      }
      if (t ~ /^Q_SIGNAL( |$)/)
        return
      # A function of a base made public again; "using Name = ..." is a type.
      if (t ~ /^using [A-Za-z_][A-Za-z_0-9<>, ]*::~?[A-Za-z_][A-Za-z_0-9]*$/) {
        print t
        found++
        return
      }
      if (t ~ /^(friend|using|typedef|static_assert|template <>$|class|struct|union|enum|Q_[A-Z_]+)( |\(|$)/)
        return
      if (t ~ /= *delete$/)
        return
      t = untemplated(t)
      if (t ~ /^template /)
        sub(/^template /, "", t)
      if (index(t, "(") == 0)
        return
      head = substr(t, 1, index(t, "(") - 1)
      if (head ~ /=/ && head !~ /operator *[=!<>+*\/%&|^-]*=/)
        return
      print head
      found++
    }
    BEGIN { depth = -1; access = ""; buf = ""; found = 0; seen = 0 }
    {
      line = $0
      # Comments and the text of strings and characters say nothing of members.
      gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
      gsub(/\x27([^\x27\\]|\\.)*\x27/, "\x27\x27", line)
      if (incomment) {
        if (index(line, "*/") == 0) next
        line = substr(line, index(line, "*/") + 2)
        incomment = 0
      }
      while (match(line, /\/\*/)) {
        rest = substr(line, RSTART + 2)
        if (index(rest, "*/") == 0) { line = substr(line, 1, RSTART - 1); incomment = 1; break }
        line = substr(line, 1, RSTART - 1) " " substr(rest, index(rest, "*/") + 2)
      }
      sub(/\/\/.*/, "", line)
      if (depth < 0) {
        # The class starts at "class Name" (or "struct Name") that is no
        # mere declaration; its body at the next brace.
        if (!pending && line ~ ("^[ \t]*(class|struct)[ \t]+([A-Z_]+[ \t]+)?" cls "([ \t:{]|$)") && line !~ /;[ \t]*$/) {
          pending = 1
          access = (line ~ /^[ \t]*struct/) ? "public" : "private"
        }
        if (!pending || index(line, "{") == 0)
          next
        line = substr(line, index(line, "{") + 1)
        depth = 1
        seen = 1
      }
      # A macro alone on its line (Q_OBJECT, Q_PROPERTY(...)) ends there.
      if (depth == 1 && trim(buf) == "" && trim(line) ~ /^Q_[A-Z_]+(\(.*\))?$/)
        next
      n = length(line)
      for (i = 1; i <= n; i++) {
        c = substr(line, i, 1)
        if (c == "{") {
          if (depth == 1) { classify(buf); buf = "" }
          depth++
        } else if (c == "}") {
          depth--
          if (depth == 0) { exit }
          if (depth == 1) buf = ""
        } else if (depth == 1) {
          if (c == ";") { classify(buf); buf = "" }
          else if (c == ":" && substr(line, i + 1, 1) != ":" && substr(line, i - 1, 1) != ":" &&
                   trim(buf) ~ /^(public|protected|private|signals|Q_SIGNALS)([ \t]+(slots|Q_SLOTS))?$/) {
            split(trim(buf), words, /[ \t]+/)
            access = (words[1] == "signals" || words[1] == "Q_SIGNALS") ? "signals" : words[1]
            buf = ""
          } else buf = buf c
        }
      }
      if (depth == 1) buf = buf " "
    }
    END { if (!seen) print "-" }
  ' "$1"
}

failed=0
while read -r header class most _; do
  case "$header" in ''|'#'*) continue ;; esac
  if [ ! -f "$root/$header" ]; then
    echo "$header: no such header (row of $class)"
    failed=1
    continue
  fi
  names="$(public_functions "$root/$header" "$class")"
  if [ "$names" = "-" ]; then
    echo "$header: no class $class"
    failed=1
    continue
  fi
  count=0
  [ -n "$names" ] && count="$(printf '%s\n' "$names" | wc -l)"
  if [ "$count" -ge "$most" ]; then
    echo "$class ($header) declares $count public member functions: it stays under $most."
    printf '%s\n' "$names" | sed 's/^/  /'
    failed=1
  else
    echo "$class ($header): $count public member functions, under $most."
  fi
done <"$table"
exit "$failed"
