#!/usr/bin/env bash
# The shipped programs on x86-64 CPUs older than the codec's vector paths, under user-mode
# emulation: nothing compiled for AVX2 or SSE4.1 may run before the codec's CPU check, and
# the codec must pick the path the CPU has. Nehalem has SSE4.2 but no AVX; Conroe (Core 2)
# has SSSE3 but no SSE4.1.
# Without qemu-x86_64 the test is skipped, unless ORVA_REQUIRE_QEMU is set (as in CI).
set -uo pipefail
bin=$1
if ! command -v qemu-x86_64 >/dev/null; then
    if [ -n "${ORVA_REQUIRE_QEMU:-}" ]; then
        echo "qemu-x86_64 is missing (package qemu-user) and ORVA_REQUIRE_QEMU is set"
        exit 1
    fi
    echo "no qemu-x86_64 here: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Runs one program on one emulated CPU; its output goes to $work/out.
run() {
    local cpu=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$work" XDG_RUNTIME_DIR="$work" \
        timeout 120 qemu-x86_64 -cpu "$cpu" "$@" >"$work/out" 2>&1
}

for start in "vmxtool --help" "omt-receive --help" "orva-riradi-dezuro --version"; do
    read -r program option <<<"$start"
    run Nehalem "$bin/$program" "$option"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: $start on Nehalem ended with $status"
        cat "$work/out"
        failures=$((failures + 1))
    fi
done

# A picture encoded and decoded on each CPU, by the path that CPU has.
for case in "Nehalem sse4.1" "Conroe scalar"; do
    read -r cpu path <<<"$case"
    run "$cpu" "$bin/vmxtool" bench --size 256x144 --frames 2
    status=$?
    if [ "$status" -ne 0 ] || ! grep -q ", $path path," "$work/out"; then
        echo "FAIL: vmxtool bench on $cpu (status $status, expected the $path path)"
        cat "$work/out"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ]
