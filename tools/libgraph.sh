#!/usr/bin/env bash
# Checks the library graph of the project.
#   tools/libgraph.sh [build folder]
#       Lists every library with the libraries it links, lowest floor first;
#       fails when the links form a cycle, when a library uses a symbol that
#       another of our libraries defines, or includes a header of another of
#       our libraries, without declaring a link to it, and when a core
#       includes a header of a window library.
#   tools/libgraph.sh --folders [build folder]
#       Lists the pairs of folders whose files inside the hub library
#       (kartovex_main) call each other; fails when there is one. A file
#       calls another folder when its object uses a symbol that the other
#       folder's objects define, or when it includes the header of one of
#       the other folder's files of the hub that holds code (a function's
#       body), whose calls leave no symbol behind.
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
cmake --graphviz="$work/graph.dot" "$build" >/dev/null
export LC_ALL=C

# "node2" -> "node8" [ style = dotted ] // kartovex_archive -> kartovex_app
sed -n 's|.*// \(kartovex_[a-z_]*\) -> \(kartovex_[a-z_]*\)$|\1 \2|p' "$work/graph.dot" | sort -u >"$work/edges"
sed -n 's|.*label = "\(kartovex_[a-z_]*\)".*|\1|p' "$work/graph.dot" | sort -u >"$work/libraries"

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
  cmake --build "$build" --target kartovex_main >/dev/null
  root="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
  src="$root/src"
  # "<object> <folder>" for each file of src/ that kartovex_main compiles:
  # its folder under src/ and the object the compiler made of it. A unity
  # unit whose files all lie in one folder is read as that folder's; the
  # files of a unit that mixes folders are compiled again one by one, with
  # the unit's flags. The objects of moc's code are left out: they only
  # relay signals between classes.
  mkdir "$work/alone"
  : >"$work/objects"
  : >"$work/hubfiles"
  n=0
  while IFS=$'\t' read -r directory file object command; do
    case "$object" in */CMakeFiles/kartovex_main.dir/*) ;; *) continue ;; esac
    unit_sources "$file" | awk -v under="$src/" 'index($0, under) == 1' >"$work/unit"
    [ -s "$work/unit" ] || continue
    folders="$(awk -v under="$src/" '{ f = substr($0, length(under) + 1); sub(/\/.*/, "", f); print f }' "$work/unit" | sort -u)"
    if [ "$(wc -l <<<"$folders")" -eq 1 ]; then
      cat "$work/unit" >>"$work/hubfiles"
      echo "$object $folders" >>"$work/objects"
      continue
    fi
    while read -r source; do
      echo "$source" >>"$work/hubfiles"
      relative="${source#"$src/"}"
      wait_for_a_processor
      n=$((n + 1))
      echo "$work/alone/$n.o ${relative%%/*}" >>"$work/objects"
      (
        if ! out="$(compile_alone "$directory" "$file" "$object" "$command" "$source" "$work/alone/$n.o")"; then
          echo "$source was not compiled alone: $out" >"$work/alone/$n.failed"
        fi
      ) &
    done <"$work/unit"
  done < <(compile_units "$build")
  wait
  if compgen -G "$work/alone/*.failed" >/dev/null; then
    cat "$work/alone/"*.failed >&2
    exit 1
  fi
  if [ ! -s "$work/objects" ]; then
    echo "No objects of kartovex_main under $build." >&2
    exit 1
  fi
  : >"$work/defined"
  : >"$work/used"
  while read -r object folder; do
    strong_definitions "$object" "$folder" >>"$work/defined"
    references "$object" "$folder" >>"$work/used"
  done <"$work/objects"
  # Code inline in a header leaves no symbol behind where it is called: a
  # folder that includes the header of another folder's file of the hub
  # that holds code (directly, or through its own headers and headers of
  # no file of the hub) is taken to call it, as "inline code of <header>".
  find "$src" \( -name '*.h' -o -name '*.cpp' \) -print | LC_ALL=C sort >"$work/files"
  our_includes "$src" "$work/files" >"$work/includes"
  awk '{ h = $0; sub(/\.[^.\/]*$/, ".h", h); print h }' "$work/hubfiles" | LC_ALL=C sort -u |
    grep -xF -f "$work/files" >"$work/hubheaders" || true
  headers_with_code "$work/hubheaders" >"$work/coded"
  awk -v src="$src/" 'FILENAME == ARGV[1] { coded[$0] = 1; next }
       FILENAME == ARGV[2] { f = substr($0, length(src) + 1); sub(/\/.*/, "", f); hub[$0] = f; next }
       FILENAME == ARGV[3] { included[$1] = included[$1] " " $2; next }
       FILENAME == ARGV[4] { sources[$0] = 1; next }
       function folderOf(path,    f) { f = substr(path, length(src) + 1); sub(/\/.*/, "", f); return f }
       END {
         for (source in sources) {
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
               if ((header in hub) && hub[header] != folder) {
                 if (header in coded) print folder, hub[header], "inline_code_of_" substr(header, length(src) + 1)
                 continue
               }
               queue[++n] = header
             }
           }
         }
       }' "$work/coded" <(awk '{ h = $0; sub(/\.[^.\/]*$/, ".h", h); print h }' "$work/hubfiles") \
    "$work/includes" "$work/hubfiles" >"$work/inline"
  # "<caller folder> <callee folder> <symbol>" for calls across folders.
  { awk 'FILENAME == ARGV[1] { owner[$2] = $1; next }
         ($2 in owner) && owner[$2] != $1 { print $1, owner[$2], $2 }' "$work/defined" "$work/used"
    cat "$work/inline"; } | first_symbol_per_pair | sed 's/ inline_code_of_/ inline code of /' >"$work/calls"
  awk 'NR == FNR { calls[$1 " " $2] = 1; next }
       $1 < $2 && (($2 " " $1) in calls) { print $1, $2 }' "$work/calls" "$work/calls" >"$work/pairs"
  if [ ! -s "$work/pairs" ]; then
    echo "No two folders of kartovex_main call each other."
    exit 0
  fi
  echo "Folders of kartovex_main that call each other:" >&2
  while read -r a b; do
    echo "  $a <-> $b" >&2
    awk -v a="$a" -v b="$b" '($1 == a && $2 == b) || ($1 == b && $2 == a) {
      printf "      %s -> %s: ", $1, $2; $1 = ""; $2 = ""; sub(/^  /, ""); print }' "$work/calls" >&2
  done <"$work/pairs"
  echo "$(wc -l <"$work/pairs") pairs." >&2
  exit 1
fi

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
