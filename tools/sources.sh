# Sourced by the checks of tools/: what they share about the sources of src/.

# Lists, one a line from `folder`, the C and C++ files that are not .cpp or
# .h: the checks read only those two, so any other is refused.
other_sources() {
  (cd "$1" && find . -type f \( -iname '*.c' -o -iname '*.cc' -o -iname '*.cxx' -o -iname '*.c++' -o -iname '*.cp' \
    -o -name '*.CPP' -o -iname '*.hpp' -o -iname '*.hh' -o -iname '*.hxx' -o -iname '*.h++' -o -name '*.H' \
    -o -iname '*.inl' -o -iname '*.ipp' -o -iname '*.tpp' -o -iname '*.tcc' -o -iname '*.inc' \) -print |
    sed 's|^\./||' | LC_ALL=C sort)
}

# Reads a build folder's compile_commands.json and prints, for each unit the
# compiler compiled, "<directory>\t<file>\t<object>\t<command>", the command
# as the shell takes it and the object's path absolute.
compile_units() {
  awk '
    function text(line) {
      sub(/^[^:]*: *"/, "", line)
      sub(/",? *$/, "", line)
      gsub(/\\\\/, "\001", line)
      gsub(/\\"/, "\"", line)
      gsub(/\001/, "\\", line)
      return line
    }
    /^ *"directory":/ { directory = text($0) }
    /^ *"command":/ { command = text($0) }
    /^ *"file":/ { file = text($0) }
    /^ *}/ {
      output = command
      sub(/.* -o /, "", output)
      sub(/ .*/, "", output)
      if (output !~ /^\//) output = directory "/" output
      printf "%s\t%s\t%s\t%s\n", directory, file, output, command
      directory = command = file = output = ""
    }' "$1/compile_commands.json"
}

# The sources a unit compiles: the file itself, or for a unity source
# (CMake's UNITY_BUILD, ".../Unity/unity_<n>_cxx.cxx") each file it includes.
unit_sources() {
  case "$1" in
    */Unity/unity_*.cxx) sed -n 's/^#include "\(.*\)"$/\1/p' "$1" ;;
    *) echo "$1" ;;
  esac
}

# Compiles `source`, one of the files of the unity unit `unit` (compiled
# into `unit_object` by `command` in `directory`), alone with the unit's
# flags into `object`; prints the compiler's complaint when it fails.
compile_alone() {
  local directory="$1" unit="$2" unit_object="$3" command="$4" source="$5" object="$6" one
  one="${command//" -o ${unit_object#"$directory/"} "/" -o $object "}"
  one="${one//" -o $unit_object "/" -o $object "}"
  one="${one//" $unit"/" $source"}"
  (cd "$directory" && eval "$one" 2>&1)
}

# Waits while as many jobs run as there are processors.
wait_for_a_processor() {
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
}

# Prints "<file> <header>" for each #include of ours in the files listed in
# `files` (one a line, absolute, every file of the tree among them), found
# as the compiler finds it with `src` as the one include folder: "name"
# beside the including file first, then under src/; <name> under src/.
# "../" and "./" are followed.
our_includes() {
  local src="$1" files="$2"
  tr '\n' '\0' <"$files" | xargs -0 -r grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' |
    awk -v src="$src/" 'FILENAME == ARGV[1] { exists[$0] = 1; next }
      # "/a/b/../c/./d.h" -> "/a/c/d.h"
      function normal(path,    n, part, i, out, depth, kept) {
        n = split(path, part, "/")
        depth = 0
        for (i = 1; i <= n; ++i) {
          if (part[i] == "" || part[i] == ".") continue
          if (part[i] == "..") { if (depth > 0) --depth; continue }
          kept[++depth] = part[i]
        }
        out = ""
        for (i = 1; i <= depth; ++i) out = out "/" kept[i]
        return out
      }
      {
        at = index($0, ":")
        file = substr($0, 1, at - 1)
        name = substr($0, at + 1)
        quoted = name ~ /include[[:space:]]*"/
        sub(/^[^"<]*["<]/, "", name)
        sub(/[">].*/, "", name)
        folder = file
        sub(/[^\/]*$/, "", folder)
        if (quoted && (normal(folder name) in exists)) print file, normal(folder name)
        else if (normal(src name) in exists) print file, normal(src name)
      }' "$files" -
}

# An awk function that `headers_with_code` and `declared_names` share:
# code(line) is the line without its comments (a block comment goes on
# over the lines that follow, in the variable inComment), strings and
# characters (a blank each), as the compiler reads it. Call it with
# -v quote="'".
code_awk='
  function code(line,    out, c, two, i, end) {
    out = ""
    while (line != "") {
      if (inComment) {
        end = index(line, "*/")
        if (!end) return out
        line = substr(line, end + 2)
        inComment = 0
        continue
      }
      c = substr(line, 1, 1)
      two = substr(line, 1, 2)
      if (two == "//") break
      if (two == "/*") { inComment = 1; line = substr(line, 3); continue }
      if (c == quote && out ~ /[0-9A-Fa-f]$/ && substr(line, 2, 1) ~ /[0-9A-Fa-f]/) {
        # A digit separator between two digits, no character.
        out = out c
        line = substr(line, 2)
        continue
      }
      if (c == "\"" || c == quote) {
        i = 2
        while (i <= length(line) && substr(line, i, 1) != c) i += substr(line, i, 1) == "\\" ? 2 : 1
        out = out " "
        line = substr(line, i + 1)
        continue
      }
      out = out c
      line = substr(line, 2)
    }
    return out
  }'

# Lists, one a line, the headers of `files` that hold code: a function's
# body (after a parameter list, its qualifiers or a constructor's
# initialisers) or a lambda's. Comments, strings and characters are left
# out first.
headers_with_code() {
  tr '\n' '\0' <"$1" | xargs -0 -r awk -v quote="'" "$code_awk"'
    FNR == 1 { if (name != "") check(); name = FILENAME; text = ""; inComment = 0 }
    { text = text " " code($0) }
    function check() {
      if (text ~ /\)[ \t]*((const|noexcept|override|final|volatile|mutable|&|&&)[ \t]*)*(->[^;{}()]*)?\{/ \
          || text ~ /\)[ \t]*:[^;{}]*\{/ || text ~ /\][ \t]*(\([^()]*\)[ \t]*)?(mutable[ \t]*)?\{/)
        print name
    }
    END { if (name != "") check() }'
}

# Prints what the headers of `files` (one a line) declare at namespace
# scope, one a line, `<what> <scope> <name> <file>`: `class` for a class,
# struct, union or enum they define, `namespace` for a namespace they open,
# `name` for a function or variable they declare; <scope> is the enclosing
# namespaces joined by "::", "-" for the global one. Comments, strings and
# preprocessor lines are left out first.
#   namespace BVModule { inline bool AppActive = false; }   -> namespace - BVModule f, name BVModule AppActive f
#   template <class T> class Result : Base<T> { ... };    -> class - Result f
#   class Port;  struct X x;  void f(struct Y *y) { }      -> name - f f (no class)
declared_names() {
  tr '\n' '\0' <"$1" | xargs -0 -r awk -v quote="'" "$code_awk"'
    FNR == 1 { file = FILENAME; inComment = 0; depth = 0; n = 0; continued = 0 }
    # Preprocessor lines, and the lines a backslash continues.
    continued || /^[ \t]*#/ { continued = /\\$/; next }
    {
      text = code($0)
      while (match(text, /[A-Za-z_][A-Za-z0-9_]*|::|->|>>|[^ \t]/)) {
        token = substr(text, RSTART, RLENGTH)
        text = substr(text, RSTART + RLENGTH)
        if (token == "{") { open(); continue }
        if (token == "}") { if (depth > 0) --depth; n = 0; continue }
        if (token == ";") { if (scope()) declaration(n); n = 0; continue }
        head[++n] = token
      }
    }
    # The enclosing namespaces, or "" inside a class or a function.
    function scope(    i, s) {
      s = "-"
      for (i = 1; i <= depth; ++i) {
        if (kind[i] == "other") return ""
        if (kind[i] != "-") s = s == "-" ? kind[i] : s "::" kind[i]
      }
      return s
    }
    # The head before a "{": a namespace, a class, or anything else (a
    # function, an initialiser).
    function open(    s, i, angle, paren, key, name, what) {
      s = scope()
      what = "other"
      if (s != "") {
        if (head[1] == "namespace" || (head[1] == "inline" && head[2] == "namespace")) {
          what = "-"
          name = ""
          for (i = 1; i <= n; ++i)
            if (head[i] ~ /^[A-Za-z_]/ && head[i] != "namespace" && head[i] != "inline") name = name == "" ? head[i] : name "::" head[i]
          if (name != "") {
            what = name
            print "namespace", s, name, file
          }
        } else if (n == 1 && head[1] == "extern") {
          what = "-"
        } else {
          # The last class key outside <> and (), and no "(" after it.
          angle = paren = key = 0
          for (i = 1; i <= n; ++i) {
            if (head[i] == "<") ++angle
            else if (head[i] == ">") --angle
            else if (head[i] == ">>") angle -= 2
            else if (head[i] == "(") { ++paren; if (angle <= 0 && paren == 1) key = -key }
            else if (head[i] == ")") --paren
            else if (angle <= 0 && paren == 0 && head[i] ~ /^(class|struct|union|enum)$/) key = i
          }
          if (key > 0) {
            name = ""
            for (i = key + 1; i <= n && head[i] != ":" && head[i] != "final"; ++i)
              if (head[i] ~ /^[A-Za-z_]/ && head[i] !~ /^(class|struct)$/) name = head[i]
            if (name != "") print "class", s, name, file
          } else {
            declaration(n)
          }
        }
      }
      kind[++depth] = what
      n = 0
    }
    # A function or variable declared by head[1..m] at namespace scope: the
    # name before the first "(" outside <>, else the last name before "=",
    # "[" or the end.
    function declaration(m,    s, i, angle, name) {
      s = scope()
      if (s == "" || m == 0 || head[1] ~ /^(using|typedef|friend|static_assert|namespace)$/)
        return
      angle = 0
      name = ""
      for (i = 1; i <= m; ++i) {
        if (head[i] == "<") ++angle
        else if (head[i] == ">") --angle
        else if (head[i] == ">>") angle -= 2
        else if (angle > 0) continue
        else if (head[i] ~ /^(class|struct|union|enum)$/ && i < m && head[i + 1] != "(") return
        else if (head[i] == "(" || head[i] == "=" || head[i] == "[") break
        else if (head[i] == "operator") return
        else if (head[i] ~ /^[A-Za-z_]/) name = head[i]
      }
      if (name != "") print "name", s, name, file
    }'
}
