#!/bin/bash
# Stops everything up.sh started in $RIG, by PID, in reverse order; then whatever sway
# double-forked (swaybg), found by its private runtime folder, also by PID.
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/env.sh"
for n in xdp permstore xdpw wireplumber pipewire dbus sway; do
    f="$RIG/pids/$n.pid"; [ -f "$f" ] || continue
    pid=$(cat "$f")
    if kill "$pid" 2>/dev/null; then
        for i in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -0 "$pid" 2>/dev/null && { echo "down: $n ($pid) ignored SIGTERM, SIGKILL"; kill -9 "$pid"; }
    fi
    rm -f "$f"
done
# Only this rig's leftovers: other rigs of the same user may run at the same time.
ours() {
    for p in $(ps -u "$RIG_USER" -o pid= 2>/dev/null); do
        tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$p"
    done
}
for i in $(seq 1 40); do [ -z "$(ours)" ] && break; sleep 0.05; done
for pid in $(ours); do kill "$pid" 2>/dev/null; done
rm -rf "$XDG_RUNTIME_DIR" "$RIG/rig.env"
exit 0
