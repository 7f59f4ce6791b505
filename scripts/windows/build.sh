#!/usr/bin/env bash
# Cross-builds the program, its tools and the codec, transport and settings tests for 64-bit Windows
# and writes a folder to copy to a Windows PC:
#   build-windows/dist/   orva-riradi-dezuro.exe, vmxtool.exe, omt-receive.exe, the DLLs they load,
#                         Qt's plugins (platform, TLS, style), qt.conf and Qt's translations
#   build-windows/orva-riradi-dezuro-VERSION-windows-x86_64.zip   the same folder as a zip
# The cross Qt and libraries come from scripts/windows/build-qt.sh (built first when missing or
# out of date).
# Environment: BUILD_WINDOWS_DIR (default build-windows), ORVA_WINDOWS_CACHE (see build-qt.sh).
set -euo pipefail

main() {
    local here repo
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    repo=$(cd "$here/../.." && pwd)
    local cache=${ORVA_WINDOWS_CACHE:-/var/cache/orva-windows}
    local triplet=x86_64-w64-mingw32
    local prefix=$cache/qt-6.4.2-$triplet
    local build=${BUILD_WINDOWS_DIR:-$repo/build-windows}
    local dist=$build/dist

    # Installs what packages.txt lists, and builds the parts of the cross prefix that are missing
    # or out of date (only checks when they are current).
    bash "$here/build-qt.sh" || die "the cross Qt could not be built"

    local start=$SECONDS
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DORVA_BUILD_TESTS=ON -DORVA_BUILD_BENCH=OFF >/dev/null || die "configure failed"
    cmake --build "$build" --parallel "$(nproc)" || die "build failed"
    log "program built in $((SECONDS - start))s"

    write_dist "$build" "$dist" "$prefix" "$triplet"
    local zip
    zip=$build/orva-riradi-dezuro-$(project_version "$build")-windows-x86_64.zip
    rm -f "$zip"
    # The zip holds one folder, so unpacking it does not scatter files.
    (cd "$build" && rm -rf orva-riradi-dezuro && cp -a dist orva-riradi-dezuro \
        && zip -qr -9 "$zip" orva-riradi-dezuro && rm -rf orva-riradi-dezuro) || die "zip failed"
    log "dist: $dist ($(du -sh "$dist" | cut -f1)), zip: $zip ($(du -h "$zip" | cut -f1))"
}

log() { printf '[build-windows] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# Copies the programs, then every DLL they need that Windows does not bring, found by reading the
# import tables (objdump -p) of each file copied, until nothing new is named.
write_dist() {
    local build=$1 dist=$2 prefix=$3 triplet=$4
    local search=("$prefix/bin" "/usr/$triplet/lib" "/usr/$triplet/bin"
        "/usr/lib/gcc/$triplet/12-posix")
    rm -rf "$dist"
    mkdir -p "$dist/plugins/platforms" "$dist/plugins/tls" "$dist/plugins/styles" "$dist/translations"

    local program
    for program in orva-riradi-dezuro vmxtool omt-receive; do
        [[ -f $build/bin/$program.exe ]] || die "$build/bin/$program.exe was not built"
        cp "$build/bin/$program.exe" "$dist/"
    done
    # The Windows platform, TLS through Schannel, and the native widget style.
    cp "$prefix/plugins/platforms/qwindows.dll" "$dist/plugins/platforms/"
    cp "$prefix/plugins/tls/qschannelbackend.dll" "$dist/plugins/tls/"
    cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$dist/plugins/styles/"

    local -A seen=()
    local pending=("$dist"/*.exe "$dist"/plugins/*/*.dll)
    while ((${#pending[@]} > 0)); do
        local file=${pending[0]}
        pending=("${pending[@]:1}")
        local dll
        while read -r dll; do
            local key=${dll,,}
            [[ -n ${seen[$key]:-} ]] && continue
            seen[$key]=1
            local found='' dir
            for dir in "${search[@]}"; do
                if [[ -f $dir/$dll ]]; then
                    found=$dir/$dll
                    break
                fi
            done
            if [[ -z $found ]]; then
                # Not among the cross-built or MinGW DLLs: a part of Windows, unless it is one of ours.
                case $key in
                    qt6*.dll | lib*.dll | zlib1.dll) die "$dll (needed by ${file##*/}) not found in ${search[*]}" ;;
                esac
                continue
            fi
            cp "$found" "$dist/"
            pending+=("$dist/$dll")
        done < <("$triplet-objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
    done

    # Symbols and debug sections are for a debugger on the build machine (build-windows/bin keeps
    # them); the libstdc++ DLL alone carries 17 MB of them.
    find "$dist" -name '*.dll' -exec "$triplet-strip" --strip-unneeded {} + || die "strip failed"
    find "$dist" -name '*.exe' -exec "$triplet-strip" --strip-all {} + || die "strip failed"

    printf '[Paths]\nPlugins = plugins\nTranslations = translations\n' > "$dist/qt.conf"
    copy_qt_translations "$dist/translations"
}

# Qt's own texts (dialog buttons, shortcuts) in the program's languages: each qt_LANG.qm catalogue and
# the catalogues it names, which must sit beside it for it to load.
copy_qt_translations() {
    local target=$1 folder=/usr/share/qt6/translations language
    for language in ko en de es fr ja zh_CN; do
        [[ -f $folder/qt_$language.qm ]] || die "$folder/qt_$language.qm not found (qt6-translations-l10n)"
        cp "$folder/qt_$language.qm" "$target/"
        local dependency
        while read -r dependency; do
            [[ -f $folder/$dependency.qm ]] || die "$dependency.qm (named by qt_$language.qm) not found"
            cp "$folder/$dependency.qm" "$target/"
        done < <(qm_dependencies "$folder/qt_$language.qm")
    done
}

# The names in a .qm file's dependency block (tag 0x96: 32-bit length-prefixed UTF-16BE strings).
qm_dependencies() {
    /usr/bin/python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos = 16
while pos + 5 <= len(data):
    tag, length = data[pos], struct.unpack('>I', data[pos + 1:pos + 5])[0]
    block = data[pos + 5:pos + 5 + length]
    pos += 5 + length
    if tag == 0x96:
        at = 0
        while at + 4 <= len(block):
            size = struct.unpack('>I', block[at:at + 4])[0]
            print(block[at + 4:at + 4 + size].decode('utf-16-be'))
            at += 4 + size
EOF
}

main "$@"
exit
