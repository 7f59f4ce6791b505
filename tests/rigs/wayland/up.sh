#!/bin/bash
# Brings up a headless Wayland desktop with a screen-cast portal in $RIG:
#   sway (headless, pixman) + a private session bus + pipewire + wireplumber
#   + xdg-desktop-portal-wlr (a copy that casts from shared memory) + xdg-permission-store
#   + xdg-desktop-portal.
# Writes $RIG/rig.env (what clients need) and the PIDs to $RIG/pids/. Stop it with down.sh.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/env.sh"
trap 'rc=$?; [ $rc -eq 0 ] || { echo "up.sh failed (rc=$rc); logs in $RIG/logs/" >&2; "$HERE/down.sh" >&2; }' EXIT
wait_for() {  # wait_for SECONDS DESCRIPTION CMD...
    local n=$(( $1 * 20 )) what=$2; shift 2
    until "$@" >/dev/null 2>&1; do n=$((n - 1)); [ $n -gt 0 ] || { echo "timeout waiting for $what" >&2; exit 1; }; sleep 0.05; done
}
has_name() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                 org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'; }

id "$RIG_USER" >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$RIG_USER"
mkdir -p "$RIG/bin" "$RIG/pids" "$RIG/logs" "$RIG/dbus-services" "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr" \
         "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
[ -x "$RIG/bin/xdg-desktop-portal-wlr-shm" ] || /usr/bin/python3 "$HERE/patch-xdpw.py" "$RIG/bin/xdg-desktop-portal-wlr-shm" >/dev/null
rm -rf "$XDG_RUNTIME_DIR"; mkdir -m 0700 "$XDG_RUNTIME_DIR"; chown "$RIG_USER:" "$XDG_RUNTIME_DIR"
chmod o+rx "$RIG"
install -m 0644 "$HERE/sway.conf" "$RIG/sway.conf"
install -m 0755 "$HERE/chooser.sh" "$RIG/chooser.sh"
[ -f "$RIG/chooser-answer" ] || echo HEADLESS-1 > "$RIG/chooser-answer"
cat > "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config" <<CFG
[screencast]
chooser_type=simple
chooser_cmd=$RIG/chooser.sh
max_fps=${RIG_MAX_FPS:-30}
CFG

# 1. compositor, as the unprivileged user; everything else runs as the caller
setpriv --reuid="$RIG_USER" --regid="$RIG_USER" --init-groups \
    env HOME="$RIG" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    sway -c "$RIG/sway.conf" >"$RIG/logs/sway.log" 2>&1 &
echo $! > "$RIG/pids/sway.pid"
wait_for 10 "wayland socket" sh -c 'ls "$XDG_RUNTIME_DIR" | grep -qE "^wayland-[0-9]+$"'
export WAYLAND_DISPLAY=$(ls "$XDG_RUNTIME_DIR" | grep -E '^wayland-[0-9]+$' | head -1)
wait_for 10 "sway ipc" sh -c 'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock'
export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
wait_for 10 "sway output" sh -c 'swaymsg -t get_outputs | grep -q "\"current_mode\""'

# 2. the private session bus: no standard service folders, so nothing starts behind our back
sed "s#@RIG@#$RIG#g" "$HERE/dbus-session.conf.in" > "$RIG/dbus-session.conf"
dbus-daemon --config-file="$RIG/dbus-session.conf" --fork --print-pid=3 3>"$RIG/pids/dbus.pid" >/dev/null 2>"$RIG/logs/dbus.log"

# 3. media server and its session manager (without it a stream never links)
pipewire >"$RIG/logs/pipewire.log" 2>&1 & echo $! > "$RIG/pids/pipewire.pid"
wait_for 10 "pipewire socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$RIG/logs/wireplumber.log" 2>&1 & echo $! > "$RIG/pids/wireplumber.pid"
wait_for 10 "wireplumber" sh -c 'pw-cli ls Client | grep -qi "application.name = \"WirePlumber\""'

# 4. portals: the backend first, then the permission store, then the front end
"$RIG/bin/xdg-desktop-portal-wlr-shm" ${XDPW_LOGLEVEL:+-l $XDPW_LOGLEVEL} >"$RIG/logs/xdpw.log" 2>&1 & echo $! > "$RIG/pids/xdpw.pid"
wait_for 10 "xdpw on the bus" has_name org.freedesktop.impl.portal.desktop.wlr
/usr/libexec/xdg-permission-store >"$RIG/logs/permstore.log" 2>&1 & echo $! > "$RIG/pids/permstore.pid"
wait_for 10 "permission store on the bus" has_name org.freedesktop.impl.portal.PermissionStore
/usr/libexec/xdg-desktop-portal >"$RIG/logs/xdp.log" 2>&1 & echo $! > "$RIG/pids/xdp.pid"
wait_for 10 "portal on the bus" has_name org.freedesktop.portal.Desktop

cat > "$RIG/rig.env" <<ENV
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
WAYLAND_DISPLAY=$WAYLAND_DISPLAY
SWAYSOCK=$SWAYSOCK
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
XDG_CURRENT_DESKTOP=$XDG_CURRENT_DESKTOP
XDG_SESSION_TYPE=wayland
ENV
echo "up: ready"
