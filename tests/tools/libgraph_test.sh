#!/usr/bin/env bash
# Checks tools/libgraph.sh on a small project of its own: each way a library
# uses another it does not link (a symbol, a header's inline code, reached
# through its own header or one without a source, or only through another
# library's link) and a core that includes a window library's header are
# named, whether the header is named from src/, in <>, or through "../",
# and the libraries that link what they use pass.
#   libgraph_test.sh <path of libgraph.sh>
set -euo pipefail
check="$1"
source "$(dirname "${BASH_SOURCE[0]}")/expect.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
project="$work/project"
mkdir -p "$project/src"

# One library per case: its name, what it links, what the check must say
# of it ("-": nothing; "includes <owner>", "window <owner>" or "uses <owner>")
# and its files (name=text, "@@" between files).
libraries="$(cat <<'TABLE'
kartovex_base||-|base.h=#pragma once\ninline constexpr int Twice = 2;\nint base();@@base.cpp=#include "base/base.h"\nint base() { return Twice; }
kartovex_base_widgets|kartovex_base|-|panel.h=#pragma once\n#include "base/base.h"\ninline constexpr int Panel = Twice;@@panel.cpp=#include "base/panel.h"\nint panel() { return Panel + base(); }
kartovex_mid|PUBLIC kartovex_base|-|mid.h=#pragma once\n#include <vector>\n#include "base/base.h"@@mid.cpp=#include "mid/mid.h"\n// #include "base/panel.h"\nint mid() { return Twice; }
kartovex_inline||includes kartovex_base|inline.cpp=#include "base/base.h"\nint four() { return Twice * Twice; }
kartovex_angle||includes kartovex_base|angle.cpp=#include <base/base.h>\nint angle() { return Twice; }
kartovex_up||includes kartovex_base|up.cpp=#include "../base/base.h"\nint up() { return Twice; }
kartovex_dots||includes kartovex_base|dots.h=#pragma once\n#  include "./../base/./base.h"@@dots.cpp=#include "dots/dots.h"\nint dots() { return Twice; }
kartovex_own||includes kartovex_base|own.h=#pragma once\n#include "base/base.h"@@own.cpp=#include "own/own.h"\nint own() { return Twice; }
kartovex_shape||includes kartovex_base|shape.h=#pragma once\n#include "base/base.h"@@solid.cpp=#include "shape/shape.h"\nint solid() { return Twice; }
kartovex_indirect|kartovex_mid|includes kartovex_base|indirect.cpp=#include "mid/mid.h"\n#include "base/base.h"\nint indirect() { return Twice; }
kartovex_window|kartovex_base kartovex_base_widgets|window kartovex_base_widgets|window.cpp=#include "base/panel.h"\nint window() { return Panel; }
kartovex_symbol||uses kartovex_base|symbol.cpp=int base();\nint symbol() { return base(); }
TABLE
)"

{
  echo 'cmake_minimum_required(VERSION 3.16)'
  echo 'project(probe CXX)'
} >"$project/CMakeLists.txt"
expected=""
while IFS='|' read -r library links says files; do
  folder="${library#kartovex_}"
  folder="${folder%_widgets}"
  mkdir -p "$project/src/$folder"
  sources=""
  while IFS= read -r file; do
    name="${file%%=*}"
    printf '%b\n' "${file#*=}" >"$project/src/$folder/$name"
    case "$name" in *.cpp) sources+=" src/$folder/$name" ;; esac
  done < <(sed 's/@@/\n/g' <<<"$files")
  {
    echo "add_library($library STATIC$sources)"
    echo "target_include_directories($library PUBLIC \${PROJECT_SOURCE_DIR}/src)"
    if [ -n "$links" ]; then echo "target_link_libraries($library $links)"; fi
  } >>"$project/CMakeLists.txt"
  if [ "$says" != - ]; then expected+="$library ${says#* } ${says%% *}"$'\n'; fi
done <<<"$libraries"
expected="$(printf '%s' "$expected" | LC_ALL=C sort)"

# As it is, and as a unity build, which compiles each library's files in one unit.
for unity in OFF ON; do
  cmake -S "$project" -B "$work/build-$unity" -G Ninja -DCMAKE_UNITY_BUILD=$unity >/dev/null
  run_check "$work/build-$unity"
  # "<user> <owner> <what>" from each line of the report.
  found="$(sed -nE -e 's/^  core ([a-z_]+) includes [^ ]+ of the window library ([a-z_]+) .*/\1 \2 window/p' \
    -e 's/^  ([a-z_]+) includes [^ ]+ of ([a-z_]+) without linking it .*/\1 \2 includes/p' \
    -e 's/^  ([a-z_]+) uses ([a-z_]+) .*/\1 \2 uses/p' <<<"$out" | LC_ALL=C sort)"
  expect_named "unity build $unity" "$found" "$expected"
done

# --folders on a hub of its own: a <-> b (a calls b's function, b an inline
# function of a's header, named through "../") and c <-> d (c calls d's
# function, d an inline member function of c's header, reached through a
# header of d without a source) are named; e and f pass, as e includes only
# declarations of f (a comment's braces are no code).
hub="$work/hub"
mkdir -p "$hub/src/a" "$hub/src/b" "$hub/src/c" "$hub/src/d" "$hub/src/e" "$hub/src/f"
files="$(cat <<'TABLE'
a/ahub.h=#pragma once\nint aCall();\ninline int aTwice(int x) { return 2 * x; }
a/ahub.cpp=#include "a/ahub.h"\n#include <b/bhub.h>\nint aCall() { return bCall(); }
b/bhub.h=#pragma once\nint bCall();
b/bhub.cpp=#include "b/bhub.h"\n#include "../a/ahub.h"\nint bCall() { return aTwice(1); }
c/chub.h=#pragma once\nclass Counter\n{\npublic:\n    int size() const\n    {\n        return 2;\n    }\n    int count() const;\n};
c/chub.cpp=#include "c/chub.h"\n#include "d/dhub.h"\nint Counter::count() const { return dCall(); }
d/dview.h=#pragma once\n#include "c/chub.h"
d/dhub.h=#pragma once\nint dCall();
d/dhub.cpp=#include "d/dhub.h"\n#include "d/dview.h"\nint dCall() { return Counter().size(); }
e/ehub.h=#pragma once\nint eCall();
e/ehub.cpp=#include "e/ehub.h"\n#include "f/fhub.h"\nint eCall() { return 1; }
f/fhub.h=#pragma once\n// Not code: "fCall() { }" /* g() { } */\nclass FPort\n{\npublic:\n    virtual ~FPort() = default;\n    virtual int call() = 0;\n};\nint fCall();
f/fhub.cpp=#include "f/fhub.h"\n#include "e/ehub.h"\nint fCall() { return eCall(); }
TABLE
)"
while IFS= read -r file; do
  printf '%b\n' "${file#*=}" >"$hub/src/${file%%=*}"
done <<<"$files"
cat >"$hub/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(hub CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_library(kartovex_main STATIC src/a/ahub.cpp src/b/bhub.cpp src/c/chub.cpp src/d/dhub.cpp src/e/ehub.cpp src/f/fhub.cpp)
target_include_directories(kartovex_main PRIVATE ${PROJECT_SOURCE_DIR}/src)
# A unit a folder, as the project's hub compiles: each unit is read whole.
if(HUB_BY_FOLDER)
  set_target_properties(kartovex_main PROPERTIES UNITY_BUILD_MODE GROUP)
  foreach(folder a b c d e f)
    set_source_files_properties(src/${folder}/${folder}hub.cpp PROPERTIES UNITY_GROUP ${folder})
  endforeach()
endif()
CMAKE
# As it is, as one unit of every folder, and as one unit a folder.
for unity in OFF ON FOLDERS; do
  if [ "$unity" = FOLDERS ]; then
    cmake -S "$hub" -B "$work/hub-$unity" -G Ninja -DCMAKE_UNITY_BUILD=ON -DHUB_BY_FOLDER=ON >/dev/null
  else
    cmake -S "$hub" -B "$work/hub-$unity" -G Ninja -DCMAKE_UNITY_BUILD=$unity >/dev/null
  fi
  run_check --folders "$work/hub-$unity"
  expect_named "--folders, unity build $unity" "$(sed -n 's/^  \([a-z]*\) <-> \([a-z]*\)$/\1 \2/p' <<<"$out")" "a b
c d"
done
echo "PASS"
