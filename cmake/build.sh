#!/usr/bin/env bash
# Configures (once) and builds the project in build/ (or $KARTOVEX_BUILD_DIR),
# with $KARTOVEX_CMAKE_ARGS added to the configuration.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KARTOVEX_BUILD_DIR:-$here/build}"
# A compiler cache chosen by the caller (CMAKE_CXX_COMPILER_LAUNCHER=ccache)
# needs these to cache the units that use a precompiled header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
if [ ! -f "$build/build.ninja" ]; then
  # shellcheck disable=SC2086  # the extra arguments are words
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KARTOVEX_BUILD_TYPE:-Release}" ${KARTOVEX_CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$(nproc)"
