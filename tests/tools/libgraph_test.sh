#!/usr/bin/env bash
# Checks tools/libgraph.sh on a small project of its own: each way a library
# uses another it does not link (a symbol, a header's inline code, reached
# through its own header or one without a source, or only through another
# library's link) and a core that includes a window library's header are
# named, whether the header is named from src/, in <>, or through "../",
# and the libraries that link what they use pass. Then --folders on a hub of
# its own: each way one folder calls into another's code is named, what the
# design allows and what its list holds passes, and a stale line is named.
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

# --folders on a hub of its own, folders low a b ... h in that order (low a
# core only). The design's rules are listed (a folder's port, cores and plain
# headers of the folders before the caller's); each row of the table is a
# file and the calls across folders it must be named for, as
# "<caller> <callee> <part> <name>" separated by ";", "-" for none.
hub="$work/hub"
cases="$(cat <<'TABLE'
low/lowcore.h|-|#pragma once\nint lowCall();\ninline bool LowFlag = false;
low/lowcore.cpp|-|#include "low/lowcore.h"\nint lowCall() { return 1; }
a/ahub.h|-|#pragma once\nint aCall();\nstruct AThing\n{\n    void changed();\n};
a/ahub.cpp|a b hub bCall;a b hub <b/bhub.h>;a c widgets Panel::width;a c widgets <c/panel.h>;a h core hCore;a low data LowFlag|#include "a/ahub.h"\n#include <b/bhub.h>\n#include "c/panel.h"\n#include "low/lowcore.h"\n#include "h/hcore.h"\nint aCall()\n{\n    LowFlag = true;\n    return bCall() + Panel().width() + lowCall() + hCore();\n}
b/bhub.h|-|#pragma once\nint bCall();\ninline int bTwice(int x) { return 2 * x; }
b/bhub.cpp|b a hub AThing::changed|#include "b/bhub.h"\n#include "a/ahub.h"\nint bCall()\n{\n    AThing().changed();\n    return 1;\n}
c/panel.h|-|#pragma once\nstruct Panel\n{\n    int width() const;\n    int height() const { return 1; }\n};
c/panel.cpp|-|#include "c/panel.h"\nint Panel::width() const { return 3; }
c/chub.h|-|#pragma once\n// Not code: "fCall() { }" /* g() { } */\nclass Counter\n{\npublic:\n    int size() const\n    {\n        return 2;\n    }\n    int count() const;\n};
c/chub.cpp|-|#include "c/chub.h"\nint Counter::count() const { return size(); }
d/dview.h|-|#pragma once\n#include "c/chub.h"
d/dhub.h|-|#pragma once\n#include <string>\ninline int Shared = 0;\ninline std::string DName = "d";\nint dCall();
d/dhub.cpp|d c hub Counter::size;d c hub <c/chub.h>|#include "d/dhub.h"\n#include "d/dview.h"\nint dCall()\n{\n    Shared = 1;\n    return Counter().size();\n}
e/ehub.h|-|#pragma once\nclass HPort;\nint eCall(HPort &h);
e/ehub.cpp|e d data Shared|#include "e/ehub.h"\n#include "../d/dhub.h"\n#include "h/hport.h"\nint eCall(HPort &h) { return Shared + h.call(); }
f/fhub.cpp|f b hub bTwice;f b hub <b/bhub.h>|#include "b/bhub.h"\nint fCall() { return bTwice(2); }
g/ghub.cpp|-|#include "h/hport.h"\n#include "h/hthing.h"\n#include <vector>\nclass Local : public HPort\n{\npublic:\n    int call() override { return 0; }\n};\nint gCall(HPort &h)\n{\n    Local local;\n    std::vector<HThing> things(2);\n    return h.call() + local.call() + int(things.size());\n}
h/hport.h|-|#pragma once\nclass HPort\n{\npublic:\n    virtual int call() = 0;\n\nprotected:\n    ~HPort() = default;\n};
h/hthing.h|-|#pragma once\nstruct HThing\n{\n    int x;\n};
h/hcore.h|-|#pragma once\nint hCore();
h/hcore.cpp|-|#include "h/hcore.h"\nint hCore() { return 4; }
h/hhub.cpp|-|#include "h/hport.h"\nclass HController : public HPort\n{\npublic:\n    int call() override { return 1; }\n};\nHPort &hPort()\n{\n    static HController c;\n    return c;\n}
h/hplain.h|-|#pragma once\ninline int hPlain() { return 5; }
b/bplainhub.cpp|b h header hPlain;b h header <h/hplain.h>|#include "h/hplain.h"\nint bPlain() { return hPlain(); }
a/aplain.h|-|#pragma once\ninline int aPlain() { return 6; }
h/hlowhub.cpp|-|#include "a/aplain.h"\nint hLow() { return aPlain(); }
c/clookhub.cpp|c qt lookup QApplication::activeWindow|#include "qtlookups.h"\nbool cFind()\n{\n    QWidget *w = QApplication::activeWindow();\n    return w && w->findChild("FieldReference");\n}
d/dnamehub.cpp|d qt lookup QMetaObject::invokeMethod|#include <QObject>\nbool dAsk(QObject *o) { return QMetaObject::invokeMethod(o, "refresh"); }
e/efilterhub.cpp|e qt lookup qApp|#include <QCoreApplication>\nvoid eWatch(QObject *filter) { qApp->installEventFilter(filter); }
g/gownhub.cpp|-|#include "qtlookups.h"\nbool gOwn(QWidget *form) { return form->findChild("Field"); }
TABLE
)"
mkdir -p "$hub/src" "$hub/tools" "$hub/qt"
# Qt's widgets as Qt declares what the probes call, so that they build in
# moments: the check reads only the names objects use. The probes of the
# application object and of a method called by name include Qt's own
# headers (its core's only).
cat >"$hub/qt/qtlookups.h" <<'CPP'
#pragma once
class QObject;
class QWidget
{
public:
    QObject *findChild(const char *name) const;
};
class QApplication
{
public:
    static QWidget *activeWindow();
};
CPP
expected=""
while IFS='|' read -r file names text; do
  mkdir -p "$hub/src/$(dirname "$file")"
  printf '%b\n' "$text" >"$hub/src/$file"
  if [ "$names" != - ]; then expected+="$(tr ';' '\n' <<<"$names")"$'\n'; fi
done <<<"$cases"
expected="$(printf '%s' "$expected" | LC_ALL=C sort)"
cat >"$hub/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(hub CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
find_package(Qt6 REQUIRED COMPONENTS Core)
add_library(kartovex_main STATIC)
target_include_directories(kartovex_main PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/qt)
target_link_libraries(kartovex_main PRIVATE Qt6::Core)
# A unit a folder, as the project's hub compiles: each unit is read whole.
if(HUB_BY_FOLDER)
  set_target_properties(kartovex_main PROPERTIES UNITY_BUILD_MODE GROUP)
endif()
add_subdirectory(src)
# Code made from no file of src/, as moc's is: it defines the signal of
# a's class, and calls d's function, as moc's code calls its class's slots.
set(moc ${PROJECT_BINARY_DIR}/kartovex_main_autogen/mocs_compilation.cpp)
file(WRITE ${moc} "#include \"a/ahub.h\"\n#include \"d/dhub.h\"\nvoid AThing::changed() { dCall(); }\n")
target_sources(kartovex_main PRIVATE ${moc})
set_source_files_properties(${moc} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
CMAKE
cat >"$hub/src/CMakeLists.txt" <<'CMAKE'
foreach(folder low a b c d e f g h)
  file(GLOB hub ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*hub.cpp)
  target_sources(kartovex_main PRIVATE ${hub})
  if(hub AND HUB_BY_FOLDER)
    set_source_files_properties(${hub} TARGET_DIRECTORY kartovex_main PROPERTIES UNITY_GROUP ${folder})
  endif()
endforeach()
add_library(kartovex_low STATIC low/lowcore.cpp)
add_library(kartovex_c_widgets STATIC c/panel.cpp)
add_library(kartovex_h STATIC h/hcore.cpp)
foreach(library kartovex_low kartovex_c_widgets kartovex_h)
  target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endforeach()
CMAKE
rules='[design]
*  *  port   *  the interface other folders are handed
*  *  lower  *  cores and plain headers one floor down'
printf '%s\n' "$rules" >"$hub/tools/libgraph_folders.txt"

# "<caller> <callee> <part> <name>" of each call the last run named, the
# name without parameters, a header's as "<folder/name.h>".
named_calls() {
  sed -nE -e 's/^  ([a-z]+) -> ([a-z]+) \(([a-z]+)\): inline code of ([^,]+), included by .*/\1 \2 \3 <\4>/p' \
    -e 's/^  ([a-z]+) -> ([a-z]+) \(([a-z]+)\): ([A-Za-z_:]+).*/\1 \2 \3 \4/p' <<<"$out" | LC_ALL=C sort -u
}

# As it is, as one unit of every folder, and as one unit a folder.
for unity in OFF ON FOLDERS; do
  if [ "$unity" = FOLDERS ]; then
    cmake -S "$hub" -B "$work/hub-$unity" -G Ninja -DCMAKE_UNITY_BUILD=ON -DHUB_BY_FOLDER=ON >/dev/null
  else
    cmake -S "$hub" -B "$work/hub-$unity" -G Ninja -DCMAKE_UNITY_BUILD=$unity >/dev/null
  fi
  run_check --folders "$work/hub-$unity"
  expect_named "--folders, unity build $unity" "$(named_calls)" "$expected"
done

# The list: a line for each call named above passes it; a method named with
# the part "call" is looked for in every folder, so e's call of the port is
# named; a line that finds nothing, or has no why, is named too.
{
  printf '%s\n' "$rules" '[to remove]'
  awk '{ print $0, " named above" }' <<<"$expected"
  echo 'g h call HPort::call  the port called by name'
  echo 'a c widgets Panel::gone  a call that went'
  echo 'a c widgets'
  echo 'a low data *  every global of low'
} >"$hub/tools/libgraph_folders.txt"
run_check --folders "$work/hub-OFF"
expect_named "--folders with a list" "$(named_calls; sed -nE 's/^  line [0-9]+: (.*)/\1/p' <<<"$out")" \
  "e h call HPort::call
a c widgets Panel::gone
a c widgets
a low data *  every global of low"

# Every call listed, the check passes and lists what is still to remove.
sed -i -e '/Panel::gone/d' -e '/^a c widgets$/d' -e '/every global of low/d' "$hub/tools/libgraph_folders.txt"
echo 'e h call HPort::call  the port called by name' >>"$hub/tools/libgraph_folders.txt"
run_check --folders "$work/hub-OFF"
if [ "$code" -ne 0 ] || ! grep -q '^  e h call HPort::call: HPort::call(), called at e/ehub.cpp:4$' <<<"$out"; then
  echo "FAIL (--folders, every call listed): exit code $code (0 expected):" >&2
  echo "$out" >&2
  exit 1
fi
echo "PASS"
