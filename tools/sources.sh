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

# Lists, one a line, the headers of `files` that hold code: a function's
# body (after a parameter list, its qualifiers or a constructor's
# initialisers) or a lambda's. Comments, strings and characters are left
# out first.
headers_with_code() {
  tr '\n' '\0' <"$1" | xargs -0 -r awk -v quote="'" '
    FNR == 1 { if (name != "") check(); name = FILENAME; text = ""; inComment = 0 }
    {
      line = $0
      out = ""
      while (line != "") {
        if (inComment) {
          end = index(line, "*/")
          if (!end) { line = ""; break }
          line = substr(line, end + 2)
          inComment = 0
          continue
        }
        c = substr(line, 1, 1)
        two = substr(line, 1, 2)
        if (two == "//") break
        if (two == "/*") { inComment = 1; line = substr(line, 3); continue }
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
      text = text " " out
    }
    function check() {
      if (text ~ /\)[ \t]*((const|noexcept|override|final|volatile|mutable|&|&&)[ \t]*)*(->[^;{}()]*)?\{/ \
          || text ~ /\)[ \t]*:[^;{}]*\{/ || text ~ /\][ \t]*(\([^()]*\)[ \t]*)?(mutable[ \t]*)?\{/)
        print name
    }
    END { if (name != "") check() }'
}
