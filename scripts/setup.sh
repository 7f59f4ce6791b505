#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again; needs root (or sudo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Where the service start policy lives. Only the set-up's own test points this elsewhere.
policy=${ORVA_SETUP_POLICY_RC_D:-/usr/sbin/policy-rc.d}
placed_policy=0

remove_placed_policy() {
    if [ "$placed_policy" -eq 1 ]; then
        as_root rm -f "$policy"
        placed_policy=0
    fi
}

# Daemon packages must not start while we install them: a freshly started avahi-daemon
# would announce on the machine's real network before anyone configured it. A policy
# answering 101 forbids service starts, but left behind it would stop every service of
# every later install too, so it exists only for the length of our own install, and only
# when the machine had none: a policy the machine already has is its owner's and stays as
# it is.
install_without_service_starts() {
    if [ -e "$policy" ] || [ -L "$policy" ]; then
        as_root apt-get install -y -qq --no-install-recommends "$@" >/dev/null
        return
    fi
    # Removed again however the install ends: failure, interruption or success.
    trap remove_placed_policy EXIT
    trap 'remove_placed_policy; exit 130' INT
    trap 'remove_placed_policy; exit 143' TERM
    placed_policy=1
    printf '#!/bin/sh\n# Placed by the ORVA set-up for the length of its own apt-get install.\nexit 101\n' \
        | as_root tee "$policy" >/dev/null
    as_root chmod 755 "$policy"
    as_root apt-get install -y -qq --no-install-recommends "$@" >/dev/null
    remove_placed_policy
    trap - EXIT INT TERM
}

mapfile -t packages < <(sed -e 's/#.*//' "$here/debian-packages.txt" | tr ' ' '\n' | sed '/^$/d')
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    install_without_service_starts "${missing[@]}"
fi
