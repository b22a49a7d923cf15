#!/usr/bin/env bash
# Fails when a thread is started anywhere in src/ but in the one place that
# starts them, src/archive/worker.cpp (Worker: an owner, a cancel, a result
# on the owner's thread). Everything else runs its work through a Worker.
#   tools/threadplaces.sh [source folder]      (default: src/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="${1:-$here/src}"
place="archive/worker.cpp"

pattern='std::j?thread\b|std::async\b|pthread_create|QThread::create|QtConcurrent|QThreadPool|new QThread\b|public QThread\b'
# What follows `//` is a comment; `std::this_thread` is no thread of its own.
found="$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$src" | grep -v "^$src/$place:" |
  while IFS= read -r hit; do
    code="${hit#*:*:}"
    if grep -qE "$pattern" <<<"${code%%//*}"; then echo "$hit"; fi
  done || true)"
if [ -n "$found" ]; then
  echo "Threads started outside $place (use a Worker, archive/worker.h):" >&2
  echo "$found" | sed "s|^$src/||" >&2
  exit 1
fi
echo "Threads start only in $place."
