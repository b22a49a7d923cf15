#!/usr/bin/env bash
# Lists every library of the project with the libraries it links, lowest
# floor first, and fails when the links form a cycle.
#   tools/libgraph.sh [build folder]      (default: build/, configured once)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${KARTOVEX_BUILD_DIR:-$here/build}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KARTOVEX_BUILD_TYPE:-Release}" >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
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
