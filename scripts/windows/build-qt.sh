#!/usr/bin/env bash
# Builds what the Windows program links, for x86_64-w64-mingw32, into a cache folder outside the
# checkout (ORVA_WINDOWS_CACHE, default /var/cache/orva-windows):
#   qt-6.4.2-x86_64-w64-mingw32/   Qt 6.4.2 (qtbase, qtwebsockets), libcurl (Schannel) and libpng:
#                                  what the program, its tools and tests link besides the system
#   src/                           Debian's source packages, fetched with a private apt configuration
#   build/                         build folders (removed after each part is installed)
# Only Debian's own source packages are used: `apt-get source` with a deb-src entry that lives in
# the cache folder, so the system's apt sources stay as they are. Qt's host tools (moc, rcc, uic)
# are those of Debian's native Qt 6.4.2. zlib is Debian's libz-mingw-w64-dev; GoogleTest is built
# by the program's own build from Debian's /usr/src/googletest.
#
# Each part is rebuilt when its build steps or the toolchain file change (a hash beside the prefix),
# and reused otherwise; a rebuilt qtbase rebuilds everything after it.
#   scripts/windows/build-qt.sh            build what is missing or out of date
#   scripts/windows/build-qt.sh --check    exit 0 when the prefix is complete and current, else 1
#   scripts/windows/build-qt.sh --packages only install scripts/windows/packages.txt
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
toolchain_source=$repo/cmake/toolchains/mingw-w64-x86_64.cmake
cache=${ORVA_WINDOWS_CACHE:-/var/cache/orva-windows}
triplet=x86_64-w64-mingw32
prefix=$cache/qt-6.4.2-$triplet
qt_version=6.4.2
jobs=$(nproc)
stamps=$prefix/.orva-stamps

log() { printf '[build-qt] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

install_packages() {
    local wanted=() missing=() name
    while read -r name; do
        [[ -n $name ]] && wanted+=("$name")
    done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages.txt")
    for name in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$name")
    done
    ((${#missing[@]} == 0)) && return 0
    ((EUID == 0)) || die "missing packages (${missing[*]}); run as root or install them"
    log "installing ${missing[*]}"
    # A daemon package must not start a service on this machine while it is installed.
    local own_policy=''
    if [[ ! -e /usr/sbin/policy-rc.d ]]; then
        printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
        own_policy=1
    fi
    local status=0
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
        || { apt-get update && DEBIAN_FRONTEND=noninteractive \
                 apt-get install -y --no-install-recommends "${missing[@]}"; } || status=$?
    [[ -n $own_policy ]] && rm -f /usr/sbin/policy-rc.d
    ((status == 0)) || die "apt-get install failed"
}

# A private apt configuration: its own source list (deb-src only), lists and cache in the cache folder.
apt_private() {
    local dir=$cache/apt
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat > "$dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
    apt-get -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/none" \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" \
        -o APT::Sandbox::User=root "$@"
}

apt_lists_fetched=
# Unpacks Debian's source package $1 (version $2 when given) into $cache/src/$1 and prints its folder.
fetch_source() {
    local package=$1 version=${2:-} dir=$cache/src/$1
    if [[ ! -f $dir/.unpacked ]]; then
        if [[ -z $apt_lists_fetched ]]; then
            apt_private update >&2 || die "apt-get update (deb-src) failed"
            apt_lists_fetched=1
        fi
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && apt_private source --download-only "$package${version:+=$version}" >&2) \
            || die "apt-get source $package failed"
        local dsc
        dsc=$(ls "$dir"/*.dsc | head -n1)
        dpkg-source -x "$dsc" "$dir/tree" >&2 || die "dpkg-source -x $dsc failed"
        touch "$dir/.unpacked"
    fi
    printf '%s\n' "$dir/tree"
}

# The hash of a part: its build function, the toolchain and the parts it depends on.
part_hash() {
    local part=$1; shift
    {
        declare -f "build_$part"
        cat "$toolchain_source"
        printf '%s\n' "$qt_version" "$triplet"
        local dependency
        for dependency in "$@"; do cat "$stamps/$dependency" 2>/dev/null || echo missing; done
    } | sha256sum | cut -d' ' -f1
}

part_current() { [[ -f $stamps/$1 && $(cat "$stamps/$1") == "$(part_hash "$@")" ]]; }

timings=()
run_part() {
    local part=$1
    if part_current "$@"; then
        log "$part: up to date"
        return 0
    fi
    log "$part: building"
    rm -f "$stamps/$part"
    local start=$SECONDS
    "build_$part"
    local took=$((SECONDS - start))
    mkdir -p "$stamps"
    part_hash "$@" > "$stamps/$part"
    timings+=("$part ${took}s")
    printf '%s %ss %s\n' "$part" "$took" "$(date -u +%FT%TZ)" >> "$prefix/build-times.txt"
    log "$part: done in ${took}s"
}

cmake_cross() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/orva-mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

build_qtbase() {
    local src build=$cache/build/qtbase
    src=$(fetch_source qt6-base "$(dpkg-query -W -f='${Version}' qt6-base-dev)")
    # A new qtbase starts a clean prefix: nothing built against the old one is kept.
    rm -rf "$prefix" && mkdir -p "$prefix/lib/cmake"
    # Qt's own toolchain file (qt.toolchain.cmake) chains to this copy, so the prefix does not
    # depend on where the checkout lies.
    cp "$toolchain_source" "$prefix/lib/cmake/orva-mingw-w64-x86_64.cmake"
    rm -rf "$build" && mkdir -p "$build"
    # Debian's tarball lacks src/3rdparty/wintab (licence), which the tablet support needs; the
    # program takes no tablet input. SQL, printing and D-Bus are not used on Windows. The bundled
    # zlib/libpng/PCRE2/HarfBuzz/FreeType keep the Qt DLLs free of other DLLs.
    (cd "$build" && "$src/configure" -prefix "$prefix" -release -shared -xplatform win32-g++ \
        -qt-host-path /usr -nomake examples -nomake tests \
        -no-dbus -schannel -no-openssl -no-feature-sql -no-feature-printsupport \
        -no-feature-tabletevent -no-opengl -no-libjpeg \
        -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype \
        -- -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/orva-mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) \
        || die "qtbase configure failed (see $build/CMakeFiles/CMakeError.log)"
    cmake --build "$build" --parallel "$jobs" || die "qtbase build failed"
    cmake --install "$build" || die "qtbase install failed"
    rm -rf "$build"
}

build_qtwebsockets() {
    local src build=$cache/build/qtwebsockets
    src=$(fetch_source qt6-websockets "$(dpkg-query -W -f='${Version}' qt6-websockets-dev)")
    rm -rf "$build"
    "$prefix/bin/qt-cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        || die "qtwebsockets configure failed"
    cmake --build "$build" --parallel "$jobs" || die "qtwebsockets build failed"
    cmake --install "$build" || die "qtwebsockets install failed"
    rm -rf "$build"
}

build_libpng() {
    local src build=$cache/build/libpng
    src=$(fetch_source libpng1.6)
    rm -rf "$build"
    cmake_cross -S "$src" -B "$build" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
        || die "libpng configure failed"
    cmake --build "$build" --parallel "$jobs" || die "libpng build failed"
    cmake --install "$build" || die "libpng install failed"
    rm -rf "$build"
}

build_curl() {
    local src build=$cache/build/curl
    src=$(fetch_source curl)
    rm -rf "$build"
    # TLS through Schannel and the Windows certificate store; no CA bundle of the build machine.
    cmake_cross -S "$src" -B "$build" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF \
        -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_GSSAPI=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON -DUSE_NGHTTP2=OFF \
        -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DCURL_DISABLE_LDAP=ON \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF \
        || die "curl configure failed"
    cmake --build "$build" --parallel "$jobs" || die "curl build failed"
    cmake --install "$build" || die "curl install failed"
    rm -rf "$build"
}

parts=("qtbase" "qtwebsockets qtbase" "libpng qtbase" "curl qtbase")

main() {
    local entry
    if [[ ${1:-} == --check ]]; then
        for entry in "${parts[@]}"; do
            # shellcheck disable=SC2086 # the entry is a part and its dependencies
            part_current $entry || return 1
        done
        return 0
    fi

    install_packages
    [[ ${1:-} == --packages ]] && return 0
    [[ -f $toolchain_source ]] || die "toolchain file $toolchain_source not found"
    mkdir -p "$cache/src" "$cache/build"
    local total_start=$SECONDS
    for entry in "${parts[@]}"; do
        # shellcheck disable=SC2086
        run_part $entry
    done
    if ((${#timings[@]} > 0)); then
        log "built: ${timings[*]} (total $((SECONDS - total_start))s, $jobs jobs)"
    fi
    log "prefix: $prefix"
}

# Read to the end before running, so that editing this file cannot change a build under way.
main "$@"
exit
