#!/usr/bin/env bash
# Checks the library graph of the project.
#   tools/libgraph.sh [build folder]
#       Lists every library with the libraries it links, lowest floor first;
#       fails when the links form a cycle, when a library uses a symbol that
#       another of our libraries defines, or includes a header of another of
#       our libraries, without declaring a link to it, and when a core
#       includes a header of a window library.
#   tools/libgraph.sh --folders [build folder]
#       Names every call from one folder's files of the hub library
#       (kartovex_main) into another folder's code that
#       tools/libgraph_folders.txt does not list, and every line of that
#       list that names one call exactly and finds none; fails when there is
#       one, else lists the calls still to remove. A folder calls another
#       when its object uses a symbol (undefined, weak or unique) that the
#       other folder's header declares, or failing that its object defines;
#       when it includes the header of another folder's file of the hub or
#       of its widget library, or a header without a source, that holds
#       code (a function's body), whose calls leave no symbol behind; when
#       it uses Qt's ways to an object it was not handed (the application
#       object, the active or focused window or control, a method or a
#       signal called by its name), named as calls of "qt"; and when it
#       calls by name a method of an interface that the list names with
#       the part "call". A line of the list that lets writable globals pass
#       by a pattern (part * or data, a symbol with *) fails too.
# The build folder defaults to build/ (configured when it is not); the
# libraries the checks read are built first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/sources.sh
source "$here/tools/sources.sh"
mode=libraries
if [ "${1:-}" = "--folders" ]; then
  mode=folders
  shift
fi
build="${1:-${KARTOVEX_BUILD_DIR:-$here/build}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KARTOVEX_BUILD_TYPE:-Release}" >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# Symbols as nm prints them, mangled: "<owner> <symbol>" for each definition
# that the linker takes as the one (code, data, read-only data, zeroed data),
# and for each undefined reference.
strong_definitions() { nm -g --defined-only "$1" 2>/dev/null | awk -v o="$2" '$2 ~ /^[TDBR]$/ { print o, $3 }'; }
any_definitions() { nm -g --defined-only "$1" 2>/dev/null | awk -v o="$2" 'NF >= 3 { print o, $3 }'; }
references() { nm -g --undefined-only "$1" 2>/dev/null | awk -v o="$2" '$1 == "U" { print o, $2 }'; }

# One line per owner pair with the first symbol that ties them, demangled.
#   reads "<user> <provider> <symbol>", prints "<user> <provider> <readable symbol>"
first_symbol_per_pair() {
  sort -u -k1,1 -k2,2 | while read -r user provider symbol; do
    echo "$user $provider $(echo "$symbol" | c++filt)"
  done
}

if [ "$mode" = folders ]; then
  # The hub's and the folders' libraries, built first.
  compile_units "$build" | awk -F'\t' '$3 ~ /\/CMakeFiles\/kartovex_[a-z_]+\.dir\//' >"$work/units"
  sed -E 's|.*/CMakeFiles/(kartovex_[a-z_]+)\.dir/.*|\1|' "$work/units" | sort -u >"$work/targets"
  # shellcheck disable=SC2046
  cmake --build "$build" --target $(cat "$work/targets") >/dev/null
  root="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
  src="$root/src"
  list="$root/tools/libgraph_folders.txt"
  # The folders in the order src/CMakeLists.txt adds them, lowest first.
  order="$(sed 's/#.*//' "$src/CMakeLists.txt" 2>/dev/null | tr '\n' ' ' |
    sed -n 's/.*foreach( *folder \([^)]*\)).*/\1/p' | tr -s ' \t' ' ')"

  # "<source> <folder> <part>" for each file of src/ that our libraries
  # compile: part core (kartovex_<folder>), widgets (kartovex_<folder>_widgets)
  # or hub (kartovex_main). "<object> <folder> <part>" for each object they
  # make, read for what it defines; an object of code made from no file of
  # src/ (moc's) has the folder "-", its symbols named by their classes. The
  # hub's objects are also read for what they use, one folder each: a unity
  # unit whose files all lie in one folder is read as that folder's; the
  # files of a unit that mixes folders are compiled again one by one, with
  # the unit's flags.
  mkdir "$work/alone"
  : >"$work/sources"
  : >"$work/defining"
  : >"$work/objects"
  n=0
  while IFS=$'\t' read -r directory file object command; do
    target="${object%%.dir/*}"
    target="${target##*/CMakeFiles/}"
    case "$target" in
      kartovex_main) part=hub ;;
      kartovex_*_widgets) part=widgets ;;
      kartovex_*) part=core ;;
      *) continue ;;
    esac
    unit_sources "$file" | awk -v under="$src/" 'index($0, under) == 1' >"$work/unit"
    if [ ! -s "$work/unit" ]; then
      case "$file" in */"${target}_autogen/mocs_compilation.cpp") echo "$object - $part" >>"$work/defining" ;; esac
      continue
    fi
    awk -v under="$src/" -v part="$part" '{ f = substr($0, length(under) + 1); sub(/\/.*/, "", f); print $0, f, part }' \
      "$work/unit" >>"$work/sources"
    folders="$(awk -v under="$src/" '{ f = substr($0, length(under) + 1); sub(/\/.*/, "", f); print f }' "$work/unit" | sort -u)"
    if [ "$(wc -l <<<"$folders")" -eq 1 ]; then
      echo "$object $folders $part" >>"$work/defining"
      if [ "$part" = hub ]; then echo "$object $folders" >>"$work/objects"; fi
      continue
    fi
    while read -r source; do
      relative="${source#"$src/"}"
      wait_for_a_processor
      n=$((n + 1))
      echo "$work/alone/$n.o ${relative%%/*} $part" >>"$work/defining"
      if [ "$part" = hub ]; then echo "$work/alone/$n.o ${relative%%/*}" >>"$work/objects"; fi
      (
        if ! out="$(compile_alone "$directory" "$file" "$object" "$command" "$source" "$work/alone/$n.o")"; then
          echo "$source was not compiled alone: $out" >"$work/alone/$n.failed"
        fi
      ) &
    done <"$work/unit"
  done <"$work/units"
  wait
  if compgen -G "$work/alone/*.failed" >/dev/null; then
    cat "$work/alone/"*.failed >&2
    exit 1
  fi
  if [ ! -s "$work/objects" ]; then
    echo "No objects of kartovex_main under $build." >&2
    exit 1
  fi
  grep ' hub$' "$work/sources" | cut -d' ' -f1 >"$work/hubfiles"

  # The global symbols of the objects that the file $1 lists ("<object> ..."), as
  # "<object> <class letter> <kind> <mangled>", kind code (a function), data
  # (a variable that can be written: .data, .bss), const (any other object:
  # read-only data, vtables, typeinfo) or "-" (undefined). One nm for all:
  # it takes a while to start.
  symbols() {
    cut -d' ' -f1 "$1" | tr '\n' '\0' | xargs -0 -r nm -g -f sysv -- 2>/dev/null | awk -F'|' -v first="$(head -n 1 "$1" | cut -d' ' -f1)" '
      BEGIN { object = first }
      /^Symbols from .*:$/ { object = substr($0, 14, length($0) - 14); next }
      NF >= 7 {
        for (i = 1; i <= 7; i += i == 1 ? 2 : 1) gsub(/^[ \t]+|[ \t]+$/, "", $i)
        if ($3 == "U" || $3 == "w" || $3 == "v") kind = "-"
        else if ($4 == "FUNC" || $4 == "IFUNC") kind = "code"
        else if ($7 ~ /^\.(t?bss|t?data)/ && $7 !~ /^\.data\.rel\.ro/) kind = "data"
        else kind = "const"
        if ($3 ~ /^[A-Za-z]$/ && $3 !~ /^[abdrt]$/) print object, $3, kind, $1
      }'
  }
  # "<mangled> <folder> <part> <class letter> <kind>" for each definition.
  symbols "$work/defining" | awk 'NR == FNR { folder[$1] = $2; part[$1] = $3; next }
    $3 != "-" { print $4, folder[$1], part[$1], $2, $3 }' "$work/defining" - >"$work/defined"
  # "<folder> <class letter> <kind> <mangled>" for each symbol a hub folder
  # uses from elsewhere: undefined, or defined weak or unique (the inline
  # code, inline variables and template instances every user holds a copy
  # of), and named by its code or data. What only the start and end of the
  # program name is left out (the functions that build and undo the
  # globals, wherever the compiler put them): every unit that includes the
  # header of an inline variable builds it, whether its code reads it or
  # not. So is what names itself (a string's data pointing into itself).
  { cut -d' ' -f1 "$work/objects" | tr '\n' '\0' | xargs -0 -r readelf -SrsW -- 2>/dev/null |
      awk -v first="$(head -n 1 "$work/objects" | cut -d' ' -f1)" '
        function flush(    i, j, skip) {
          for (i = 1; i <= relocations; ++i) {
            skip = sectionName[relocated[i]] ~ /^\.(text\.startup|init_array|fini_array)$/ ||
                   substr(sectionName[relocated[i]], length(sectionName[relocated[i]]) - length(target[i])) == "." target[i]
            for (j = 1; j <= startups && !skip; ++j)
              skip = startupSection[j] == relocated[i] && offset[i] >= startupFrom[j] && offset[i] < startupTo[j]
            if (!skip) print object, "named", target[i]
          }
          relocations = startups = 0
          split("", sectionName)
          split("", appliesTo)
        }
        function number(text,    n, i) {
          sub(/^0x/, "", text)
          n = 0
          for (i = 1; i <= length(text); ++i) n = n * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
          return n
        }
        BEGIN { object = first }
        /^File: / { flush(); object = substr($0, 7); next }
        /^  \[ *[0-9]+\] / {
          line = $0
          sub(/^  \[ */, "", line)
          split(line, f, /[] ]+/)
          sectionName[f[1]] = f[2]
          appliesTo[f[2]] = $(NF - 1)
          next
        }
        /^Relocation section / {
          name = $3
          gsub(/\047/, "", name)
          current = appliesTo[name]
          next
        }
        /^Symbol table / { current = ""; symbols = 1; next }
        !symbols && current != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 5 {
          ++relocations
          relocated[relocations] = current
          offset[relocations] = number($1)
          target[relocations] = $5
          next
        }
        symbols && $4 == "FUNC" && $7 ~ /^[0-9]+$/ &&
          $8 ~ /^(_GLOBAL__sub_[ID]_|_GLOBAL__[ID]_|.*__static_initialization_and_destruction|__cxx_global_var_init)/ {
          ++startups
          startupSection[startups] = $7
          startupFrom[startups] = number($2)
          startupTo[startups] = number($2) + ($3 ~ /^0x/ ? number($3) : $3)
        }
        /^There are [0-9]+ section headers/ { symbols = 0; current = "" }
        END { flush() }'
    symbols "$work/objects"; } |
    awk 'NR == FNR { folder[$1] = $2; next }
      $2 == "named" { named[$1, $3] = 1; next }
      $2 !~ /^[TDBRCGS]$/ && (($1, $4) in named) { print folder[$1], $2, $3, $4 }' "$work/objects" - >"$work/used"
  awk '{ print $4 }' "$work/used" | sort -u >"$work/mangled"
  c++filt <"$work/mangled" | paste -d '\t' "$work/mangled" - >"$work/demangled"

  # What the headers of src/ declare: a symbol belongs to the folder of the
  # header that declares it (its class, or its namespace and name).
  find "$src" -name '*.h' -print | LC_ALL=C sort >"$work/headers"
  declared_names "$work/headers" >"$work/declared"

  # "<caller> <callee> <part> <key> <symbol>" for each symbol a folder of
  # the hub uses that another folder's header declares, or failing that,
  # that another folder's object defines. The key is the symbol's name
  # without templates' arguments and parameters ("BVListBox::Cell",
  # "App::DBPath"); part is where it is declared: core, widgets or hub (the
  # library of the header's source of the same name), port (a header
  # <folder>port.h), header (a header without a source) or data (a variable
  # that can be written, wherever it is declared).
  awk -F'\t' -v src="$src/" '
    function folderOf(path,    f) { f = substr(path, length(src) + 1); sub(/\/.*/, "", f); return f }
    function partOf(header,    base, f) {
      base = header
      sub(/\.h$/, "", base)
      if ((base ".cpp") in sourcePart) return sourcePart[base ".cpp"]
      f = folderOf(header)
      if (header == src f "/" f "port.h") return "port"
      return "header"
    }
    # Splits a demangled name into the names of its scopes and its own
    # ("ns::Class<int>::f(int) const" -> ns, Class, f) in parts[1..count];
    # local is set when it names what a function holds (its static
    # variables, its lambdas). Returns count, 0 for a name local to a unit.
    function split_name(name,    prefix, i, c, depth, current, count, n) {
      do {
        prefix = 0
        # A guard goes with its variable, which is there too.
        if (name ~ /^guard variable for /) return 0
        if (match(name, /^(vtable|VTT|typeinfo|typeinfo name|TLS init function|TLS wrapper function|transaction clone|reference temporary #[0-9]+) for /) ||
            match(name, /^(non-virtual thunk|virtual thunk|covariant return thunk) to /)) {
          name = substr(name, RLENGTH + 1)
          prefix = 1
        }
        if (match(name, /^construction vtable for .*-in-/)) {
          name = substr(name, RLENGTH + 1)
          prefix = 1
        }
      } while (prefix)
      local = 0
      if (name ~ /^\(anonymous namespace\)/) return 0
      count = 0
      current = ""
      n = length(name)
      for (i = 1; i <= n; ++i) {
        c = substr(name, i, 1)
        if (current ~ /^operator/ && c != ":") { current = current c; continue }
        if (c == "<" || c == "[" || c == "{") {
          depth = 1
          if (c == "{") current = current "{"
          while (++i <= n && depth > 0) {
            c = substr(name, i, 1)
            if (c == "<" || c == "[" || c == "{" || c == "(") ++depth
            else if (c == ">" || c == "]" || c == "}" || c == ")") --depth
          }
          --i
          continue
        }
        if (c == ":" && substr(name, i + 1, 1) == ":") {
          parts[++count] = current
          current = ""
          ++i
          continue
        }
        if (c == "(") {
          # The parameters: what follows them belongs to the function.
          depth = 1
          while (++i <= n && depth > 0) {
            c = substr(name, i, 1)
            if (c == "(") ++depth
            else if (c == ")") --depth
          }
          if (index(substr(name, i), "::")) local = 1
          break
        }
        if (c != " ") current = current c
      }
      if (current != "") parts[++count] = current
      return count
    }
    # The headers that declare the name split in parts[1..count], or "".
    function declaring(count,    scope, i, full) {
      scope = "-"
      for (i = 1; i <= count; ++i) {
        if ((scope SUBSEP parts[i]) in classes) return classes[scope, parts[i]]
        full = scope == "-" ? parts[i] : scope "::" parts[i]
        if (i < count && (full in namespaces)) { scope = full; continue }
        if ((scope SUBSEP parts[i]) in names) return names[scope, parts[i]]
        return ""
      }
      return ""
    }
    FILENAME == ARGV[1] { split($0, f, " "); sourcePart[f[1]] = f[3]; next }
    FILENAME == ARGV[2] {
      split($0, f, " ")
      if (f[1] == "class") classes[f[2], f[3]] = classes[f[2], f[3]] " " f[4]
      else if (f[1] == "namespace") namespaces[f[2] == "-" ? f[3] : f[2] "::" f[3]] = 1
      else names[f[2], f[3]] = names[f[2], f[3]] " " f[4]
      next
    }
    FILENAME == ARGV[3] {
      split($0, f, " ")
      if (f[2] != "-" && f[4] ~ /^[TDBRCGS]$/) { definer[f[1]] = f[2]; definerPart[f[1]] = f[3] }
      if (!(f[1] in kindOf) || f[4] ~ /^[TDBRCGS]$/) kindOf[f[1]] = f[5]
      next
    }
    FILENAME == ARGV[4] { demangled[$1] = $2; next }
    {
      split($0, f, " ")
      caller = f[1]; kind = f[3]; mangled = f[4]
      name = demangled[mangled]
      count = split_name(name)
      if (count == 0) next
      headers = declaring(count)
      callee = part = ""
      if (headers != "") {
        # The first header of another folder, if any declares it.
        m = split(headers, h, " ")
        for (i = 1; i <= m; ++i) {
          callee = folderOf(h[i])
          part = partOf(h[i])
          if (callee != caller) break
        }
      } else if (mangled in definer) {
        callee = definer[mangled]
        part = definerPart[mangled]
      }
      if (callee == "" || callee == caller) next
      if (kind == "-") kind = (mangled in kindOf) ? kindOf[mangled] : "code"
      if (kind == "data" && !local) part = "data"
      key = parts[1]
      for (i = 2; i <= count; ++i) key = key "::" parts[i]
      print caller "\t" callee "\t" part "\t" key "\t" name
    }' "$work/sources" "$work/declared" "$work/defined" "$work/demangled" "$work/used" |
    sort -u >"$work/reaches"

  # Qt's ways to objects a folder was not handed leave only Qt's symbols:
  # the application object (qApp, its event filters), the active, focused
  # and top-level windows and widgets, and a method or a signal called by
  # its name. A folder that uses one calls "qt" with the part "lookup",
  # the key Qt's name ("QApplication::activeWindow").
  awk -F'\t' 'NR == FNR { demangled[$1] = $2; next }
    {
      split($0, f, " ")
      name = demangled[f[4]]
      if (name ~ /^QApplication::(activeWindow|topLevelWidgets|allWidgets|focusWidget|widgetAt|activePopupWidget|activeModalWidget)\(/ ||
          name ~ /^QGuiApplication::(focusWindow|focusObject|topLevelWindows|allWindows|topLevelAt|modalWindow)\(/ ||
          name ~ /^Q(Core|Gui)?Application::(self|instance)($|\()/ ||
          name ~ /^QMetaObject::invokeMethod\(QObject\*, char const\*/ ||
          name ~ /^QObject::connect\(QObject const\*, char const\*/ || name ~ /^QMetaMethod::invoke/) {
        key = name
        sub(/\(.*/, "", key)
        # However a unit reaches the application object, it is one door.
        if (key ~ /::(self|instance)$/) {
          key = "qApp"
          name = "qApp, through " name
        }
        print f[1] "\tqt\tlookup\t" key "\t" name
      }
    }' "$work/demangled" "$work/used" | sort -u >>"$work/reaches"

  # Code inline in a header leaves no symbol behind where the compiler
  # inlined it: a folder that includes the header of another folder's file
  # of the hub or of its widget library that holds code (directly, or
  # through its own headers and headers of no such file) is taken to call
  # it, with the key "<folder/name.h>".
  # A header without a source that holds code counts the same, with the
  # part "header": the rule "lower" lets pass those of the folders before
  # the caller's; its includes are followed on, as the caller's own.
  find "$src" \( -name '*.h' -o -name '*.cpp' \) -print | LC_ALL=C sort >"$work/files"
  our_includes "$src" "$work/files" >"$work/includes"
  awk '$3 == "hub" || $3 == "widgets" { h = $1; sub(/\.[^.\/]*$/, ".h", h); print h, $2, $3 }' "$work/sources" |
    LC_ALL=C sort -u | awk 'NR == FNR { exists[$0] = 1; next } $1 in exists' "$work/files" - >"$work/windowheaders"
  awk -v src="$src/" 'NR == FNR { if ($0 ~ /\.cpp$/) { c = $0; sub(/\.cpp$/, ".h", c); sourced[c] = 1 } next }
       $0 ~ /\.h$/ && !($0 in sourced) { f = substr($0, length(src) + 1); sub(/\/.*/, "", f); print $0, f, "header" }' \
    "$work/files" "$work/files" >"$work/plainheaders"
  cut -d' ' -f1 "$work/windowheaders" "$work/plainheaders" >"$work/windowheadernames"
  headers_with_code "$work/windowheadernames" >"$work/coded"
  awk -v src="$src/" 'FILENAME == ARGV[1] { coded[$0] = 1; next }
       FILENAME == ARGV[2] { window[$1] = $2; part[$1] = $3; next }
       FILENAME == ARGV[3] { plain[$1] = $2; next }
       FILENAME == ARGV[4] { included[$1] = included[$1] " " $2; next }
       FILENAME == ARGV[5] { sources[++sourceCount] = $0; next }
       function folderOf(path,    f) { f = substr(path, length(src) + 1); sub(/\/.*/, "", f); return f }
       function record(header, callee, calleePart,    found) {
         found = folder SUBSEP callee SUBSEP calleePart SUBSEP substr(header, length(src) + 1)
         by[found] = by[found] " " substr(source, length(src) + 1)
       }
       END {
         for (s = 1; s <= sourceCount; ++s) {
           source = sources[s]
           folder = folderOf(source)
           split("", seen)
           queue[n = 1] = source
           seen[source] = 1
           for (i = 1; i <= n; ++i) {
             m = split(included[queue[i]], headers, " ")
             for (j = 1; j <= m; ++j) {
               header = headers[j]
               if (header in seen) continue
               seen[header] = 1
               if ((header in window) && window[header] != folder) {
                 if (header in coded) record(header, window[header], part[header])
                 continue
               }
               if ((header in plain) && plain[header] != folder && (header in coded))
                 record(header, plain[header], "header")
               queue[++n] = header
             }
           }
         }
         for (found in by) {
           split(found, f, SUBSEP)
           print f[1] "\t" f[2] "\t" f[3] "\t<" f[4] ">\tinline code of " f[4] ", included by" by[found]
         }
       }' "$work/coded" "$work/windowheaders" "$work/plainheaders" "$work/includes" "$work/hubfiles" | sort >>"$work/reaches"

  # A virtual call through an interface (a port, WindowShell) leaves no
  # symbol either. A method that the list names with the part "call"
  # ("app kit call WindowShell::askToClose") is looked for by name in
  # every folder's files of the hub but the interface's own folder
  # (".name(", "->name(", "Interface::name"), comments and strings left out;
  # the calls of each folder are one find.
  [ -f "$list" ] && awk '$3 == "call" && $4 ~ /::/ { print $4 }' "$list" | sort -u >"$work/watched"
  if [ -s "$work/watched" ]; then
    tr '\n' '\0' <"$work/hubfiles" | xargs -0 -r awk -v quote="'" -v src="$src/" "$code_awk"'
      FILENAME == ARGV[1] { watched[$1] = 1; next }
      FILENAME == ARGV[2] {
        if ($1 == "class") { owner[$3] = $4; sub(/\/[^\/]*$/, "", owner[$3]); sub(/.*\//, "", owner[$3]) }
        next
      }
      FNR == 1 {
        if (!ready) {
          for (method in watched) {
            name[method] = method
            sub(/.*::/, "", name[method])
            interface[method] = method
            sub(/::[^:]*$/, "", interface[method])
            member[method] = "(\\.|->)[ \t]*" name[method] "[ \t]*\\("
            qualified[method] = "(^|[^A-Za-z0-9_])" method "([^A-Za-z0-9_]|$)"
          }
          ready = 1
        }
        inComment = 0
        folder = substr(FILENAME, length(src) + 1)
        sub(/\/.*/, "", folder)
      }
      {
        line = code($0)
        for (method in watched) {
          if (!index(line, name[method])) continue
          if (line ~ member[method] || line ~ qualified[method])
            if ((interface[method] in owner) && owner[interface[method]] != folder)
              places[folder SUBSEP owner[interface[method]] SUBSEP method] = places[folder, owner[interface[method]], method] \
                " " substr(FILENAME, length(src) + 1) ":" FNR
        }
      }
      END {
        for (found in places) {
          split(found, f, SUBSEP)
          print f[1] "\t" f[2] "\tcall\t" f[3] "\t" f[3] "(), called at" places[found]
        }
      }' "$work/watched" "$work/declared" | sort >>"$work/reaches"
  fi

  # Each call against the list: first the lines of what is still to remove,
  # then those allowed by design. A line that names one call exactly and
  # matches none is stale.
  [ -f "$list" ] || list=/dev/null
  awk -F'\t' -v order="$order" -v listName="tools/libgraph_folders.txt" '
    function glob(pattern,    out, i, c) {
      out = ""
      for (i = 1; i <= length(pattern); ++i) {
        c = substr(pattern, i, 1)
        if (c == "*") out = out ".*"
        else if (index("\\.^$+?()[]{}|/", c)) out = out "\\" c
        else out = out c
      }
      return "^" out "$"
    }
    BEGIN {
      count = split(order, folders, " ")
      for (i = 1; i <= count; ++i) rank[folders[i]] = i
    }
    FILENAME == ARGV[1] {
      line = $0
      if (line ~ /^[ \t]*(#|$)/) next
      if (line ~ /^\[design\][ \t]*$/) { section = "design"; next }
      if (line ~ /^\[to remove\][ \t]*$/) { section = "remove"; next }
      split(line, field, /[ \t]+/)
      if (section == "" || field[5] == "" || field[1] == "") {
        bad[++bads] = FNR ": " line
        next
      }
      # A writable global is let pass by its name, never by a pattern.
      if ((field[3] == "*" || field[3] == "data") && field[4] ~ /\*/) {
        open[++opens] = FNR ": " line
        next
      }
      e = ++entries
      entryLine[e] = FNR
      entryText[e] = field[1] " " field[2] " " field[3] " " field[4]
      entrySection[e] = section
      # A line that names one call exactly must find it.
      exact[e] = (field[1] field[2] field[3] field[4]) !~ /\*/ && field[3] != "lower"
      caller[e] = glob(field[1])
      callee[e] = glob(field[2])
      part[e] = field[3] == "lower" ? "lower" : glob(field[3])
      key[e] = glob(field[4])
      next
    }
    function matches(e) {
      if ($1 !~ caller[e] || $2 !~ callee[e] || $4 !~ key[e]) return 0
      if (part[e] != "lower") return $3 ~ part[e]
      return ($3 == "core" || $3 == "header") && ($1 in rank) && ($2 in rank) && rank[$2] < rank[$1]
    }
    {
      found = 0
      for (pass = 1; pass <= 2 && !found; ++pass)
        for (e = 1; e <= entries && !found; ++e)
          if (entrySection[e] == (pass == 1 ? "remove" : "design") && matches(e)) found = e
      if (!found) {
        unlisted[++unlistedCount] = "  " $1 " -> " $2 " (" $3 "): " $5
        next
      }
      ++used[found]
      if (entrySection[found] == "remove") {
        ++toRemove
        remaining[found] = remaining[found] (remaining[found] == "" ? ": " : "; ") $5
      } else {
        ++byDesign
      }
    }
    END {
      failed = 0
      if (unlistedCount) {
        print "Calls from one folder of kartovex_main into another folder'"'"'s code that " listName " does not list:" > "/dev/stderr"
        for (i = 1; i <= unlistedCount; ++i) print unlisted[i] > "/dev/stderr"
        failed = 1
      }
      for (e = 1; e <= entries; ++e)
        if (exact[e] && !used[e]) stale[++staleCount] = "  line " entryLine[e] ": " entryText[e]
      if (staleCount) {
        print "Lines of " listName " that match no call (remove them):" > "/dev/stderr"
        for (i = 1; i <= staleCount; ++i) print stale[i] > "/dev/stderr"
        failed = 1
      }
      if (bads) {
        print "Lines of " listName " outside a section or without the why:" > "/dev/stderr"
        for (i = 1; i <= bads; ++i) print "  line " bad[i] > "/dev/stderr"
        failed = 1
      }
      if (opens) {
        print "Lines of " listName " that let writable globals pass by a pattern (name each, part data):" > "/dev/stderr"
        for (i = 1; i <= opens; ++i) print "  line " open[i] > "/dev/stderr"
        failed = 1
      }
      if (failed) exit 1
      print "Every call from one folder of kartovex_main into another folder'"'"'s code is listed in " listName ": " \
        byDesign + 0 " allowed by design, " toRemove + 0 " still to remove."
      for (e = 1; e <= entries; ++e)
        if (entrySection[e] == "remove") print "  " entryText[e] remaining[e]
    }' "$list" "$work/reaches" && exit 0
  # The list holds for what the compiler keeps of the Release build, as CI
  # checks it: a Debug build keeps inline code out of line, and the
  # sanitizers name the classes and globals they watch.
  type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
  if [ "$type" != Release ] || grep -q '^KARTOVEX_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
    echo "($build is a ${type:-plain} build$(grep -q '^KARTOVEX_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" && echo ' with sanitizers'); the list holds for a Release build.)" >&2
  fi
  exit 1
fi

cmake --graphviz="$work/graph.dot" "$build" >/dev/null
# "node2" -> "node8" [ style = dotted ] // kartovex_archive -> kartovex_app
sed -n 's|.*// \(kartovex_[a-z_]*\) -> \(kartovex_[a-z_]*\)$|\1 \2|p' "$work/graph.dot" | sort -u >"$work/edges"
sed -n 's|.*label = "\(kartovex_[a-z_]*\)".*|\1|p' "$work/graph.dot" | sort -u >"$work/libraries"

# tsort prints a library after every library that links it; reversed, the
# lowest floor comes first. It reports a loop when there is a cycle.
{ cat "$work/edges"; awk '{ print $1, $1 }' "$work/libraries"; } | tsort >"$work/order" 2>"$work/loops" || true
if [ -s "$work/loops" ]; then
  echo "Cycle among the libraries:" >&2
  cat "$work/loops" >&2
  exit 1
fi
tac "$work/order" | while read -r library; do
  links="$(awk -v l="$library" '$1 == l { printf " %s", $2 }' "$work/edges")"
  echo "$library ->${links:- (none)}"
done
echo "No cycle."

# Every library's references to symbols of our other libraries: the library
# that defines the symbol must be one it links itself, not one it only
# reaches through another library's links.
# shellcheck disable=SC2046
cmake --build "$build" --target $(cat "$work/libraries") >/dev/null
: >"$work/defined"
: >"$work/own"
: >"$work/used"
while read -r library; do
  archive="$(find "$build" -name "lib$library.a" -print -quit)"
  if [ -z "$archive" ]; then
    echo "No archive of $library under $build." >&2
    exit 1
  fi
  strong_definitions "$archive" "$library" >>"$work/defined"
  any_definitions "$archive" "$library" >>"$work/own"
  references "$archive" "$library" >>"$work/used"
done <"$work/libraries"
# "<user> <provider> <symbol>" for each reference that no declared link holds.
awk 'FILENAME == ARGV[1] { links[$1 " " $2] = 1; next }
     FILENAME == ARGV[2] { own[$1 " " $2] = 1; next }
     FILENAME == ARGV[3] { providers[$2] = providers[$2] " " $1; next }
     ($1 " " $2) in own || !($2 in providers) { next }
     {
       n = split(providers[$2], p, " ")
       for (i = 1; i <= n; ++i)
         if ((($1 " " p[i]) in links)) next
       print $1, p[1], $2
     }' "$work/edges" "$work/own" "$work/defined" "$work/used" | first_symbol_per_pair >"$work/undeclared"

# The same for the headers a library's code includes, as what a header holds
# inline (its constants, templates and inline functions) leaves no symbol to
# find. A header belongs to the library that compiles the source of its name
# (kit/bvmsg.h to the library of kit/bvmsg.cpp); one without a source is read
# as part of each file that includes it. A library includes only its own
# headers and those of the libraries it links itself, and a core
# (kartovex_<folder>) no header of a window library (a _widgets library or
# the hub), linked or not.
root="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
built="$(cd "$build" && pwd -P)"
# "<library> <source>" for each source of the source tree a library compiles,
# the files of a unity build's units (CMake's UNITY_BUILD) included.
while read -r library; do
  sed -n "s|^build [^:]*CMakeFiles/$library\\.dir/[^:]*\\.o: [^ ]* \\([^ ]*\\).*|$library \\1|p" "$build/build.ninja"
done <"$work/libraries" | while read -r library unit; do
  unit_sources "$unit" | sed "s|^|$library |"
done | awk -v root="$root/" -v built="$built/" 'index($2, root) == 1 && index($2, built) != 1' >"$work/sources"
{ find "$root/src" \( -name '*.h' -o -name '*.cpp' \) -print; awk '{ print $2 }' "$work/sources"; } | sort -u >"$work/files"
# "<file> <owner>" for each source and the header of its name.
awk 'FILENAME == ARGV[1] { exists[$0] = 1; next }
     {
       print $2, $1
       header = $2
       sub(/\.[^.\/]*$/, ".h", header)
       if (header in exists) print header, $1
     }' "$work/files" "$work/sources" >"$work/owners"
# "<file> <header>" for each #include of ours.
our_includes "$root/src" "$work/files" >"$work/includes"
# "<user> <owner> <header> <including file> <why>", the first per pair.
awk -v root="$root/" 'FILENAME == ARGV[1] { links[$1 " " $2] = 1; next }
     FILENAME == ARGV[2] { if (!($1 in owner)) owner[$1] = $2; next }
     FILENAME == ARGV[3] { included[$1] = included[$1] " " $2; next }
     FILENAME == ARGV[4] { sources[$1] = sources[$1] " " $2; next }
     function relative(path) { return substr(path, length(root) + 1) }
     END {
       for (library in sources) {
         split("", seen)
         n = split(sources[library], queue, " ")
         for (i = 1; i <= n; ++i) seen[queue[i]] = 1
         core = library ~ /^kartovex_[a-z]+$/ && library != "kartovex_main"
         for (i = 1; i <= n; ++i) {
           m = split(included[queue[i]], headers, " ")
           for (j = 1; j <= m; ++j) {
             header = headers[j]
             if (!(header in owner) || owner[header] == library) {
               if (!(header in seen)) {
                 seen[header] = 1
                 queue[++n] = header
               }
               continue
             }
             o = owner[header]
             if (!((library " " o) in links))
               print library, o, relative(header), relative(queue[i]), "unlinked"
             else if (core && (o ~ /_widgets$/ || o == "kartovex_main"))
               print library, o, relative(header), relative(queue[i]), "window"
           }
         }
       }
     }' "$work/edges" "$work/owners" "$work/includes" "$work/sources" | sort -k1,1 -k2,2 -k4,4 | sort -u -k1,1 -k2,2 \
  >"$work/headers"

if [ -s "$work/undeclared" ]; then
  echo "Libraries that use another library without linking it:" >&2
  while read -r user provider symbol; do
    echo "  $user uses $provider ($symbol)" >&2
  done <"$work/undeclared"
fi
if [ -s "$work/headers" ]; then
  echo "Libraries that include a header they may not:" >&2
  while read -r user owner header file why; do
    if [ "$why" = window ]; then
      echo "  core $user includes $header of the window library $owner ($file)" >&2
    else
      echo "  $user includes $header of $owner without linking it ($file)" >&2
    fi
  done <"$work/headers"
fi
if [ -s "$work/undeclared" ] || [ -s "$work/headers" ]; then
  exit 1
fi
echo "Every library links what it uses and includes only headers of what it links."
