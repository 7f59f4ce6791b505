#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine (wine64) with the cross prefix's DLLs and plugins,
# quietly and in a Wine prefix of its own: WINEPREFIX when set, else one beside the build
# (ORVA_WINE_PREFIX), never the user's ~/.wine. The toolchain file makes this the cross-compiling
# emulator, so ctest and gtest_discover_tests use it.
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
cache=${ORVA_WINDOWS_CACHE:-/var/cache/orva-windows}
prefix=$cache/qt-6.4.2-x86_64-w64-mingw32
if [[ -z ${WINEPREFIX:-} ]]; then
    [[ -n ${ORVA_WINE_PREFIX:-} ]] || { echo "wine-run.sh: set WINEPREFIX or ORVA_WINE_PREFIX" >&2; exit 2; }
    export WINEPREFIX=$ORVA_WINE_PREFIX
fi
mkdir -p "$WINEPREFIX"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs when Wine sets up a new prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dlls="$(windows_path "$prefix/bin");$(windows_path /usr/x86_64-w64-mingw32/lib)"
dlls+=";$(windows_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix)"
export WINEPATH="$dlls${WINEPATH:+;$WINEPATH}"
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(windows_path "$prefix/plugins")}
# Debian's wine64 package keeps the loader out of PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
