#!/usr/bin/env bash
# Fails when code of src/ makes or starts a thread anywhere but in the one
# place that starts them, src/archive/worker.cpp (Worker: an owner, a cancel,
# a result on the owner's thread). Everything else runs its work through a
# Worker.
#   tools/threadplaces.sh [build folder]     (default: build/, built first)
# It reads the objects the compiler made of each unit of src/, so that no
# spelling hides a thread (an alias, a macro, a using-directive, a line
# break, a comment's look-alike in a string): a unit fails when its object
# calls what makes or starts one, a constructor of QThread (a QThread made
# with new, held by value as a member or a local, named as a template's
# argument, or a class derived from it), QThread::create, QThread::start,
# QThreadPool (and with it QtConcurrent), std::thread (and std::jthread,
# std::async), pthread_create, thrd_create, clone (and __clone, clone3),
# timer_create and mq_notify (whose SIGEV_THREAD starts a thread at each
# expiry or message: none is needed here) or the POSIX AIO calls (glibc
# serves them with threads of its own); and when its data holds one of
# those names whole as a string, for dlsym or QLibrary::resolve to find at
# run time. A thread that inline code of a
# header makes is named at the unit that makes it. A unit of a unity build
# that holds worker.cpp, or any unit of one that fails, is compiled again
# file by file to name the file. A C or C++ file of src/ other than .cpp or
# .h is refused.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/sources.sh
source "$here/tools/sources.sh"
build="${1:-${KARTOVEX_BUILD_DIR:-$here/build}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KARTOVEX_BUILD_TYPE:-Release}" >/dev/null
fi
if ! log="$(cmake --build "$build" 2>&1)"; then
  echo "$log" >&2
  exit 1
fi
root="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
src="$root/src"
place="archive/worker.cpp"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Mangled names of what makes or starts a thread, referenced from an object.
makers='^(_ZN7QThreadC[12]|_ZN7QThread16createThreadImpl|_ZN7QThread5start|_ZN11QThreadPool|_ZNK11QThreadPool'
makers+='|_ZNSt6thread15_M_start_thread|pthread_create$|thrd_create$|clone$|__clone$|__clone2$|clone3$'
makers+='|timer_create$|mq_notify$|aio_(read|write|fsync)(64)?$|lio_listio(64)?$)'
# Reads `objects` (one a line) and prints "<object>\t\"<maker>\"" for each
# string of a data section of the object that is a maker's name whole: a
# name handed to dlsym or QLibrary::resolve calls the maker all the same.
names_of() {
  while read -r object; do
    readelf -W -S "$object" 2>/dev/null | sed -nE 's/^ *\[ *[0-9]+\] (\.(rodata|data)[^ ]*) .*/-p \1/p' |
      { grep -v '^-p \.data\.rel' || true; } | tr '\n' ' ' | xargs -r readelf -W "$object" 2>/dev/null |
      sed -nE 's/^ *\[ *[0-9a-f]+\]  (.*)$/\1/p' |
      awk -v makers="$makers" -v o="$object" '$0 ~ makers { print o "\t\"" $0 "\"" }'
  done <"$1"
}
# Reads `objects` (one a line) and prints "<object>\t<maker>, <maker>..."
# for each that calls a maker or holds a maker's name as a string (shown in
# quotes), the makers readable.
makers_of() {
  {
    tr '\n' '\0' <"$1" | xargs -0 -r nm -A -u | awk -v makers="$makers" '$NF ~ makers {
        object = $1
        sub(/:$/, "", object)
        print object "\t" $NF
      }' | c++filt
    names_of "$1"
  } | LC_ALL=C sort -u | awk -F'\t' '
    $1 != last { if (last != "") print last "\t" list; last = $1; list = $2; next }
    { list = list ", " $2 }
    END { if (last != "") print last "\t" list }'
}

# The units whose files may be of src/: those of src/ and unity units.
compile_units "$build" | awk -F'\t' -v under="$src/" 'index($2, under) == 1 || $2 ~ /\/Unity\/unity_[^\/]*\.cxx$/' \
  >"$work/units"
cut -f3 "$work/units" >"$work/objects"
while read -r object; do
  if [ ! -f "$object" ]; then
    echo "No object $object: build $build first." >&2
    exit 1
  fi
done <"$work/objects"
makers_of "$work/objects" >"$work/calls"

: >"$work/found"
n=0
while IFS=$'\t' read -r directory file object command; do
  used="$(awk -F'\t' -v o="$object" '$1 == o { print $2 }' "$work/calls")"
  [ -n "$used" ] || continue
  if [ "$(unit_sources "$file")" = "$file" ]; then
    if [ "$file" != "$src/$place" ]; then
      echo "${file#"$src/"}: $used" >>"$work/found"
    fi
    continue
  fi
  # A unity unit: each of its files of src/ alone, with the unit's flags.
  while read -r source; do
    wait_for_a_processor
    n=$((n + 1))
    alone="$work/$n.o"
    (
      if ! out="$(compile_alone "$directory" "$file" "$object" "$command" "$source" "$alone")"; then
        echo "${source#"$src/"}: not compiled alone: $out" >"$alone.found"
      elif [ "$source" != "$src/$place" ]; then
        echo "$alone" >"$alone.list"
        used="$(makers_of "$alone.list" | cut -f2)"
        if [ -n "$used" ]; then
          echo "${source#"$src/"}: $used" >"$alone.found"
        fi
      fi
    ) &
  done < <(unit_sources "$file" | awk -v under="$src/" 'index($0, under) == 1')
done <"$work/units"
wait
find "$work" -name '*.found' -exec cat {} + >>"$work/found" 2>/dev/null || true

other_sources "$src" >"$work/others"
if [ -s "$work/others" ]; then
  echo "Sources in $src that are not .cpp or .h, which this check does not read:" >&2
  cat "$work/others" >&2
fi
if [ -s "$work/found" ]; then
  echo "Threads made or started outside $place (use a Worker, archive/worker.h):" >&2
  LC_ALL=C sort -u "$work/found" >&2
fi
if [ -s "$work/others" ] || [ -s "$work/found" ]; then
  exit 1
fi
echo "Threads start only in $place."
