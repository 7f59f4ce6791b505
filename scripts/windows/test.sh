#!/usr/bin/env bash
# Runs the Windows build under Wine (wine64), headless on a private Xvfb, in a Wine prefix made for
# this run and removed afterwards:
#   1. the cross-built codec, transport and settings tests (ctest; the toolchain makes Wine their
#      emulator through wine-run.sh),
#   2. the programs of build-windows/dist as a Windows PC would start them (no extra DLL path):
#      `orva-riradi-dezuro.exe --version`; the codec's CPU paths through `vmxtool.exe bench`; a
#      picture encoded by vmxtool.exe and by the Linux vmxtool, which must be the same bytes; and the
#      program sending its test card, which the Linux `omt-receive` decodes over loopback.
# Run scripts/windows/build.sh first. The Linux tools come from the Linux build, BUILD_DIR (default
# build/; the two it needs are built there when missing).
# Environment: BUILD_WINDOWS_DIR (default build-windows), BUILD_DIR, ORVA_WINDOWS_CACHE.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${BUILD_WINDOWS_DIR:-$repo/build-windows}
dist=$build/dist
linux_build=${BUILD_DIR:-$repo/build}
passed=0
failed=0
work=
xvfb_pid=
sender_pid=

# Debian's wine64 package keeps the loader and the server out of PATH.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)

log() { printf '[test-windows] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }
pass() { passed=$((passed + 1)); log "PASS $*"; }
fail() { failed=$((failed + 1)); log "FAIL $*"; }

# Every step runs whatever the one before it gave (a program that already ended, no Wine server).
cleanup() {
    set +e
    if [[ -n $sender_pid ]]; then kill "$sender_pid" 2>/dev/null; fi
    if [[ -n $work ]]; then WINEPREFIX=$work/wine "$wineserver" -k 2>/dev/null; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null; fi
    if [[ -n $work ]]; then rm -rf "$work"; fi
    return 0
}

start_xvfb() {
    local fifo=$work/display
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    local display
    read -r -t 30 display <"$fifo" || die "Xvfb did not start"
    export DISPLAY=:$display
}

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The Linux vmxtool and omt-receive, from the Linux build.
linux_tools() {
    if [[ ! -x $linux_build/bin/omt-receive || ! -x $linux_build/bin/vmxtool ]]; then
        log "building the Linux omt-receive and vmxtool in $linux_build"
        cmake -S "$repo" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$linux_build" --parallel "$(nproc)" --target omt-receive vmxtool >/dev/null
    fi
}

unit_tests() {
    log "cross-built tests under Wine (ctest)"
    # The settings tests need no screen; Qt's offscreen platform keeps them off the X server.
    if QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --timeout 600 \
        --parallel "$(nproc)" | tee "$work/ctest.log"; then
        pass "ctest: $(grep -E 'tests passed' "$work/ctest.log" | tail -n1)"
    else
        fail "ctest: $(grep -E 'tests passed|tests failed' "$work/ctest.log" | tail -n1)"
    fi
}

check_version() {
    local expected
    expected=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    # Qt's command-line parser answers in a message box when the program has no console window of
    # its own or of its parent (on Windows: started from the Explorer or a shortcut). A program
    # started by Wine from a Unix shell has neither, so the box is what appears here: its text is
    # read from Wine's message-box trace, and the box is then closed by ending the program.
    local log=$work/version.log
    WINEDEBUG=trace+msgbox "$wine64" "$dist/orva-riradi-dezuro.exe" --version >"$log" 2>&1 &
    local pid=$! waited=0
    while kill -0 "$pid" 2>/dev/null && ! grep -q 'MSGBOX_OnInit' "$log" && ((waited < 120)); do
        sleep 1
        waited=$((waited + 1))
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    local text
    text=$(sed -n -e 's/.*MSGBOX_OnInit L"\(.*\)"$/\1/p' "$log" | sed 's/\\n$//')
    [[ -n $text ]] || text=$(grep -v ':trace:\|:fixme:\|:err:\|:warn:' "$log" | head -n1)
    if [[ $text == *"$expected"* ]]; then
        pass "orva-riradi-dezuro.exe --version: \"$text\""
    else
        fail "orva-riradi-dezuro.exe --version (expected $expected): $(tail -n 3 "$log")"
    fi
}

check_codec() {
    local cpu out
    for cpu in scalar sse4.1 avx2; do
        if out=$("$wine64" "$dist/vmxtool.exe" bench --size 640x360 --frames 5 --cpu "$cpu" 2>&1); then
            pass "vmxtool.exe bench --cpu $cpu: $(head -n1 <<<"$out"); encode $(sed -n 's/^encode *//p' <<<"$out"), decode $(sed -n 's/^decode *//p' <<<"$out")"
        elif [[ $cpu == avx2 && $out == *"no avx2"* ]] && ! grep -q avx2 /proc/cpuinfo; then
            log "vmxtool.exe bench --cpu avx2: this CPU has no AVX2"
        else
            fail "vmxtool.exe bench --cpu $cpu: $out"
        fi
    done

    # The same picture through both builds of the encoder must give the same frame, on every path.
    local picture=$repo/tests/data/vmx/desktop_640x360.png
    "$linux_build/bin/vmxtool" encode "$picture" "$work/linux.vmx" >/dev/null
    if "$wine64" "$dist/vmxtool.exe" encode "$picture" "$work/windows.vmx" >/dev/null 2>&1 \
        && cmp -s "$work/linux.vmx" "$work/windows.vmx"; then
        pass "vmxtool.exe encode of desktop_640x360.png = Linux vmxtool ($(stat -c %s "$work/windows.vmx") bytes)"
    else
        fail "vmxtool.exe encode of desktop_640x360.png differs from the Linux vmxtool"
    fi
}

check_sending() {
    local port
    port=$(free_port)
    log "orva-riradi-dezuro.exe sends the test card on 127.0.0.1:$port"
    QT_FORCE_STDERR_LOGGING=1 "$wine64" "$dist/orva-riradi-dezuro.exe" --fake-capture --start --no-link \
        --no-advertise --port "$port" >"$work/sender.log" 2>&1 &
    sender_pid=$!
    local waited=0
    until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
        if ! kill -0 "$sender_pid" 2>/dev/null || ((waited >= 120)); then
            fail "the sender did not listen on port $port: $(tail -n 5 "$work/sender.log")"
            return
        fi
        sleep 1
        waited=$((waited + 1))
    done
    if "$linux_build/bin/omt-receive" "127.0.0.1:$port" --seconds 5 --json --save "$work/received.png" \
        >"$work/receive.json" 2>"$work/receive.err"; then
        pass "omt-receive (Linux) from the Windows sender: $(summarise_reception "$work/receive.json")"
    else
        fail "omt-receive (Linux) from the Windows sender: $(cat "$work/receive.err") $(tail -n1 "$work/receive.json")"
    fi
    kill "$sender_pid" 2>/dev/null || true
    wait "$sender_pid" 2>/dev/null || true
    sender_pid=
}

summarise_reception() {
    /usr/bin/python3 - "$1" <<'EOF'
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
done = lines[-1]
rates = [l['fps'] for l in lines[1:-1] if 'fps' in l]
video = next((l['video'] for l in reversed(lines) if 'video' in l), {})
print(f"{done['videoFrames']} frames in {done['seconds']:.1f} s, "
      f"{sum(rates) / max(1, len(rates)):.1f} fps, {video.get('width')}x{video.get('height')}, "
      f"picture {done.get('savedWidth')}x{done.get('savedHeight')}")
if done['videoFrames'] == 0:
    sys.exit(1)
EOF
}

main() {
    [[ -d $dist ]] || die "$dist not found: run scripts/windows/build.sh first"
    bash "$here/build-qt.sh" --packages || die "the packages of scripts/windows/packages.txt are missing"
    [[ -x $wine64 ]] || die "wine64 is not installed (scripts/windows/packages.txt)"
    work=$(mktemp -d /tmp/orva-windows-test.XXXXXX)
    trap cleanup EXIT
    export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    start_xvfb
    local start=$SECONDS
    "$wine64" wineboot --init >/dev/null 2>&1 || die "wineboot failed"
    log "Wine prefix ready in $((SECONDS - start))s ($("$wine64" --version))"
    linux_tools

    unit_tests
    check_version
    check_codec
    check_sending

    log "done in $((SECONDS - start))s"
    printf 'windows: %d passed, %d failed\n' "$passed" "$failed"
    ((failed == 0))
}

main "$@"
exit
