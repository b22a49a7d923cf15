#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kartovex.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/cmake/deps.sh"
bash "$here/cmake/build.sh"
app="${KARTOVEX_BUILD_DIR:-$here/build}/kartovex"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Kartovex under xvfb-run (a virtual screen)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$app" "$@"
fi
exec "$app" "$@"
