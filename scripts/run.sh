#!/usr/bin/env bash
# Sets up, builds and runs the program. Without a screen it runs headless on the test card.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ ${#args[@]} -eq 0 ]; then
    args=(--fake-capture --start --no-link)
fi
exec "${BUILD_DIR:-$root/build}/bin/orva-riradi-dezuro" "${args[@]}"
