#!/usr/bin/env bash
# Checks the library graph of the project.
#   tools/libgraph.sh [build folder]
#       Lists every library with the libraries it links, lowest floor first;
#       fails when the links form a cycle, or when a library uses a symbol
#       that another of our libraries defines without declaring a link to it.
#   tools/libgraph.sh --folders [build folder]
#       Lists the pairs of folders whose objects inside the hub library
#       (kartovex_main) call each other; fails when there is one.
# The build folder defaults to build/ (configured when it is not); the
# libraries the checks read are built first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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
  objects="$(find "$build" -type d -name kartovex_main.dir -print -quit)"
  if [ -z "$objects" ]; then
    echo "No objects of kartovex_main under $build." >&2
    exit 1
  fi
  # An object's folder is the folder of its source under src/. The objects
  # of moc's code are left out: they only relay signals between classes.
  : >"$work/defined"
  : >"$work/used"
  while read -r object; do
    relative="${object#"$objects"/}"
    folder="${relative%%/*}"
    case "$folder" in *_autogen) continue ;; esac
    strong_definitions "$object" "$folder" >>"$work/defined"
    references "$object" "$folder" >>"$work/used"
  done < <(find "$objects" -name '*.o' | sort)
  # "<caller folder> <callee folder> <symbol>" for calls across folders.
  awk 'FILENAME == ARGV[1] { owner[$2] = $1; next }
       ($2 in owner) && owner[$2] != $1 { print $1, owner[$2], $2 }' "$work/defined" "$work/used" \
    | first_symbol_per_pair >"$work/calls"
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
if [ -s "$work/undeclared" ]; then
  echo "Libraries that use another library without linking it:" >&2
  while read -r user provider symbol; do
    echo "  $user uses $provider ($symbol)" >&2
  done <"$work/undeclared"
  exit 1
fi
echo "Every library links what it uses."
