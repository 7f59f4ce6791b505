#!/bin/bash
# Stops everything up.sh started in $RIG, by PID, in reverse order; then whatever sway
# double-forked (swaybg), found by its private runtime folder, also by PID.
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/env.sh"
# A process that ended but is not reaped yet (its parent, up.sh, is gone) counts as gone.
alive() { local st; st=$(ps -o stat= -p "$1" 2>/dev/null) && [ -n "$st" ] && [[ $st != Z* ]]; }
for n in xdp permstore xdpw wireplumber pipewire dbus sway; do
    f="$RIG/pids/$n.pid"; [ -f "$f" ] || continue
    pid=$(cat "$f")
    if kill "$pid" 2>/dev/null; then
        for i in $(seq 1 40); do alive "$pid" || break; sleep 0.05; done
        alive "$pid" && { echo "down: $n ($pid) ignored SIGTERM, SIGKILL"; kill -9 "$pid"; }
    fi
    rm -f "$f"
done
# Only this rig's leftovers: other rigs of the same user may run at the same time.
ours() {
    for p in $(ps -u "$RIG_USER" -o pid=,stat= 2>/dev/null | awk '$2 !~ /^Z/ {print $1}'); do
        tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$p"
    done
}
for i in $(seq 1 40); do [ -z "$(ours)" ] && break; sleep 0.05; done
for pid in $(ours); do kill "$pid" 2>/dev/null; done
rm -rf "$XDG_RUNTIME_DIR" "$RIG/rig.env"
exit 0
