#!/usr/bin/env bash
# Builds the Debian package and prints the path of the .deb.
# By default in a build folder of its own (build-package/, or $PACKAGE_BUILD_DIR): a release
# build with Debian's hardening flags, without tests and benchmarks. With BUILD_DIR it
# packages that build tree as it is configured, as CI does with the tree its tests ran in.
# Extra arguments go to cmake's configure step of a new package build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${BUILD_DIR:-}" ]; then
    build=$BUILD_DIR
else
    build=${PACKAGE_BUILD_DIR:-$root/build-package}
    if [ ! -f "$build/CMakeCache.txt" ]; then
        # CMake takes CFLAGS, CXXFLAGS and LDFLAGS from the environment at the first
        # configure; the preprocessor's hardening (_FORTIFY_SOURCE) joins the compiler flags.
        eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
        export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVA_BUILD_TESTS=OFF -DORVA_BUILD_BENCH=OFF \
            "$@" >/dev/null
    fi
fi
cmake --build "$build" -j"$(nproc)" >/dev/null
out=$build/package
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
ls "$out"/*.deb
