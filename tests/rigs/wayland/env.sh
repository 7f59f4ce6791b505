# Sourced by up.sh and down.sh: the rig's private session environment. RIG (a directory of
# the caller's) holds everything the rig makes; nothing outside it is touched except the
# unprivileged user the compositor runs as.
: "${RIG:?RIG must name a directory for the rig}"
export RIG_USER=${RIG_USER:-orva-wlrig}       # sway refuses to run as root
export XDG_RUNTIME_DIR=$RIG/run                # private, 0700, owned by $RIG_USER
export XDG_CONFIG_HOME=$RIG/config             # holds xdg-desktop-portal-wlr/config
export XDG_STATE_HOME=$RIG/state               # wireplumber state
export XDG_DATA_HOME=$RIG/data                 # the permission store's database (restore tokens)
export XDG_CACHE_HOME=$RIG/cache
export XDG_CURRENT_DESKTOP=sway                # makes xdg-desktop-portal pick the wlr backend
export XDG_SESSION_TYPE=wayland
export DBUS_SESSION_BUS_ADDRESS=unix:path=$RIG/run/bus
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
