#!/usr/bin/env bash
# Fails when a thread is started anywhere in src/ but in the one place that
# starts them, src/archive/worker.cpp (Worker: an owner, a cancel, a result
# on the owner's thread). Everything else runs its work through a Worker.
#   tools/threadplaces.sh [source folder]      (default: src/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="${1:-$here/src}"
place="archive/worker.cpp"

# What makes a thread: the standard and C threads, Qt's pools and runs, and
# any QThread object: made with new, held by value (a member or a local,
# started later with start()), named by value as a template's argument
# (std::make_unique<QThread>(), a container of them), or a class derived from
# it. A QThread seen through a pointer or a reference (thread(), a
# QThread *) and QThread's static functions (currentThread(),
# idealThreadCount()) start nothing.
pattern='std::j?thread\b|std::async\b|pthread_create|thrd_create|QThread::create|QtConcurrent|QThreadPool'
pattern+='|new[[:space:]]+QThread\b'
pattern+='|<[[:space:]]*QThread[[:space:]]*[,>]'
pattern+='|\bQThread\b[[:space:]]*[A-Za-z_{(]'
pattern+='|(public|protected|private)[[:space:]]+QThread\b'
pattern+='|\b(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*([[:space:]]+final)?[[:space:]]*:[^;{]*\bQThread\b'
# What follows `//` is a comment, an #include makes nothing; `std::this_thread`
# is no thread of its own.
found="$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$src" | grep -v "^$src/$place:" |
  while IFS= read -r hit; do
    code="${hit#*:*:}"
    if [[ "$code" =~ ^[[:space:]]*#[[:space:]]*include ]]; then continue; fi
    if grep -qE "$pattern" <<<"${code%%//*}"; then echo "$hit"; fi
  done || true)"
if [ -n "$found" ]; then
  echo "Threads started outside $place (use a Worker, archive/worker.h):" >&2
  echo "$found" | sed "s|^$src/||" >&2
  exit 1
fi
echo "Threads start only in $place."
