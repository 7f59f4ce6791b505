#!/bin/bash
# Restarts part of the rig in $RIG under running casts:
#   restart.sh pipewire        the media server, as a session does when PipeWire crashes or is
#                              updated: pipewire and wireplumber (which quits with it) anew.
#                              xdg-desktop-portal-wlr 0.7.0 never reconnects to a restarted
#                              PipeWire (it spins on the dead connection and answers no more
#                              casts), so it is started anew too.
#   restart.sh portal-backend  xdg-desktop-portal-wlr alone: its casts' nodes go away.
# The portal front end and the permission store (with the restore tokens) stay.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/env.sh"
. "$RIG/rig.env"
export WAYLAND_DISPLAY SWAYSOCK
wait_for() {  # wait_for SECONDS DESCRIPTION CMD...
    local n=$(( $1 * 20 )) what=$2; shift 2
    until "$@" >/dev/null 2>&1; do n=$((n - 1)); [ $n -gt 0 ] || { echo "timeout waiting for $what" >&2; exit 1; }; sleep 0.05; done
}
gone() { local st; ! st=$(ps -o stat= -p "$1" 2>/dev/null) || [ -z "$st" ] || [[ $st == Z* ]]; }
has_name() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                 org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'; }
stop() {
    local pid; pid=$(cat "$RIG/pids/$1.pid")
    kill "$pid" 2>/dev/null || true
    wait_for 5 "$1 to end" gone "$pid"
}

case "${1:-}" in
pipewire)
    stop xdpw; stop wireplumber; stop pipewire
    pipewire >>"$RIG/logs/pipewire.log" 2>&1 & echo $! > "$RIG/pids/pipewire.pid"
    wait_for 10 "pipewire socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    wireplumber >>"$RIG/logs/wireplumber.log" 2>&1 & echo $! > "$RIG/pids/wireplumber.pid"
    wait_for 10 "wireplumber" sh -c 'pw-cli ls Client | grep -qi "application.name = \"WirePlumber\""'
    ;;
portal-backend)
    stop xdpw
    ;;
*)
    echo "usage: restart.sh pipewire|portal-backend" >&2; exit 2
    ;;
esac
"$RIG/bin/xdg-desktop-portal-wlr-shm" ${XDPW_LOGLEVEL:+-l $XDPW_LOGLEVEL} >>"$RIG/logs/xdpw.log" 2>&1 & echo $! > "$RIG/pids/xdpw.pid"
wait_for 10 "xdpw on the bus" has_name org.freedesktop.impl.portal.desktop.wlr
echo "restart: $1 ready"
