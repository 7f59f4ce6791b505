#!/usr/bin/env bash
# Checks a built Debian package as a user gets it: lintian finds no errors (its warnings
# are printed), apt installs it, the installed program runs and is in the menu, and
# removing it leaves the system's files and packages as they were.
# Needs root (or sudo). Refuses to run where the package is installed already: the
# removal at the end would take the owner's copy away.
#   scripts/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
name=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
fail() { echo "check-package: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    fail "$name is installed on this machine already; not touching it"
fi

echo "lintian $(basename "$deb"):"
lintian --fail-on error --display-info "$deb" || fail "lintian found errors"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
installed_packages() { dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n' | sort; }
installed_packages >"$work/packages-before"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
# What of the package's paths (its folders: /usr/bin...) the system had before.
while read -r path; do [ ! -e "$path" ] || echo "$path"; done <"$work/contents" >"$work/existed-before"
id=$(sed -n 's|^/usr/share/applications/\(.*\)\.desktop$|\1|p' "$work/contents")
[ -n "$id" ] || fail "no menu entry in the package"
icon_cache=/usr/share/icons/hicolor/icon-theme.cache

# Only the package itself is installed: what it needs is already on this machine (the
# set-up installs it), and Recommends stay out because a daemon package could start a
# service on the real network.
export DEBIAN_FRONTEND=noninteractive
as_root apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" >/dev/null
diff <(installed_packages | grep -v "^$name:") "$work/packages-before" >/dev/null \
    || fail "installing $name changed other packages"

reported=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_RUNTIME_DIR="$work" /usr/bin/orva-riradi-dezuro --version 2>/dev/null)
echo "installed: $reported"
[[ "$reported" == *" $version" ]] || fail "the installed program reports \"$reported\", not $version"
for tool in vmxtool omt-receive; do
    "/usr/bin/$tool" --help >/dev/null || fail "$tool --help failed"
done
entry=/usr/share/applications/$id.desktop
[ -f "$entry" ] || fail "$entry is missing"
desktop-file-validate "$entry" || fail "$entry is not valid"
# The icon cache is rebuilt by hicolor-icon-theme's trigger where a cache tool is installed.
if [ -f "$icon_cache" ]; then
    grep -q "$id" "$icon_cache" || fail "the hicolor icon cache does not know $id"
fi

as_root apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "$name" >/dev/null
left=()
while read -r path; do
    if [ -e "$path" ] && ! grep -qxF "$path" "$work/existed-before"; then
        left+=("$path")
    fi
done <"$work/contents"
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
diff <(installed_packages) "$work/packages-before" || fail "the package set differs after removal"
if [ -f "$icon_cache" ] && grep -q "$id" "$icon_cache"; then
    fail "the hicolor icon cache still knows $id"
fi
echo "check-package: $name $version installed, ran and removed cleanly"
