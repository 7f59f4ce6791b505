#!/usr/bin/env bash
# scripts/setup.sh forbids service starts only for the length of its own apt-get install,
# and only on a machine without a policy of its own. Runs the script against a policy path in
# a temporary folder, with apt-get and dpkg-query replaced by stubs: nothing is installed and
# the machine's /usr/sbin/policy-rc.d is never touched.
set -uo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir "$work/bin"
# Every package looks missing.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
# Not root: sudo runs the command as it is.
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# Records what the policy said during the install, then ends as the case asks.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
[ "$1" = update ] && exit 0
if [ -x "$ORVA_SETUP_POLICY_RC_D" ]; then
    "$ORVA_SETUP_POLICY_RC_D" avahi-daemon start
    echo "policy answered $?" >>"$STUB_LOG"
else
    echo "no policy" >>"$STUB_LOG"
fi
case "$STUB_END" in
    fail) exit 100 ;;
    interrupted) kill -TERM "$PPID"; exit 0 ;;
esac
exit 0
STUB
chmod 755 "$work/bin/"*

fail() {
    echo "FAIL [$1]: $2"
    failures=$((failures + 1))
}

# run_case NAME END EXISTING EXPECTED_EXIT EXPECTED_DURING
run_case() {
    local name=$1 end=$2 existing=$3 expected_exit=$4 expected_during=$5
    local policy="$work/$name/policy-rc.d"
    mkdir -p "$work/$name"
    if [ "$existing" = yes ]; then
        printf '#!/bin/sh\n# the owner'"'"'s own\nexit 0\n' >"$policy"
        chmod 700 "$policy"
    fi
    local before=""
    [ -e "$policy" ] && before=$(stat -c '%a %s' "$policy"; cat "$policy")
    : >"$work/$name/log"
    PATH="$work/bin:$PATH" ORVA_SETUP_POLICY_RC_D="$policy" STUB_LOG="$work/$name/log" STUB_END="$end" \
        bash "$setup" >"$work/$name/output" 2>&1
    local status=$?
    [ "$status" -eq "$expected_exit" ] || fail "$name" "exit $status, expected $expected_exit: $(cat "$work/$name/output")"
    local during
    during=$(cat "$work/$name/log")
    [ "$during" = "$expected_during" ] || fail "$name" "during the install: '$during', expected '$expected_during'"
    if [ "$existing" = yes ]; then
        local after
        after=$(stat -c '%a %s' "$policy" 2>/dev/null; cat "$policy" 2>/dev/null)
        [ "$after" = "$before" ] || fail "$name" "the machine's own policy changed"
    elif [ -e "$policy" ]; then
        fail "$name" "a policy was left behind"
    fi
}

run_case placed-and-removed ok no 0 "policy answered 101"
run_case removed-after-failure fail no 100 "policy answered 101"
run_case removed-after-interruption interrupted no 143 "policy answered 101"
run_case own-policy-kept ok yes 0 "policy answered 0"
run_case own-policy-kept-after-failure fail yes 100 "policy answered 0"

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
