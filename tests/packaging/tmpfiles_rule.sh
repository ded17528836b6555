#!/usr/bin/env bash
# The installed tmpfiles rules, run by the real systemd-tmpfiles on a copy that points at test
# folders: run logs last written more than 90 days ago are removed and the others kept; the lock
# folder is made setgid and writable by its group only (root and the service group).
# Usage: tmpfiles_rule.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1

command -v systemd-tmpfiles >/dev/null || skip "systemd-tmpfiles not found (Debian package systemd)"

prefix=$WORK/prefix
install_into "$build" "$prefix"
rule=$prefix/lib/tmpfiles.d/odolink.conf
grep -qE '^e /var/log/odolink - - - m:90d$' "$rule" || fail "$rule does not age out /var/log/odolink by modification time"

logs=$WORK/log/odolink
mkdir -p "$logs/acme"
# This machine may have no user odolink: the test's own user and group stand in.
run=$WORK/run/odolink
mkdir -p "$WORK/run"
sed -e "s|/var/log/odolink|$logs|" -e "s|^d /run/odolink 2770 root odolink|d $run 2770 $(id -un) $(id -gn)|" \
    "$rule" >"$WORK/odolink.conf"
grep -qE '^d /run/odolink 2770 root odolink -$' "$rule" || fail "$rule does not make the lock folder /run/odolink"

# old FILE DAYS: a log last written DAYS ago, read just now (only the modification time counts).
old() {
    echo "[02:30:00] Final Update Kilometri bord" >"$1"
    touch -m -d "$2 days ago" "$1"
    touch -a "$1"
}
old "$logs/TrackGPS_20250101_02_30_00.log" 100
old "$logs/TrackGPS_20250410_02_30_00.log" 1
old "$logs/acme/TrackGPS_20250101_02_30_00.log" 100
old "$logs/acme/TrackGPS_20250410_02_30_00.log" 89

systemd-tmpfiles --clean "$WORK/odolink.conf" >"$WORK/tmpfiles.out" 2>&1 || {
    cat "$WORK/tmpfiles.out" >&2
    fail "systemd-tmpfiles --clean failed"
}
left=$(cd "$logs" && find . -type f | sort)
expected="./TrackGPS_20250410_02_30_00.log
./acme/TrackGPS_20250410_02_30_00.log"
[ "$left" = "$expected" ] || {
    diff <(echo "$expected") <(echo "$left") >&2 || true
    fail "the logs left after cleaning differ from the expected ones (< expected, > left)"
}
[ -d "$logs" ] || fail "the log folder itself was removed"

note "the lock folder"
systemd-tmpfiles --create "$WORK/odolink.conf" >"$WORK/tmpfiles.out" 2>&1 || {
    cat "$WORK/tmpfiles.out" >&2
    fail "systemd-tmpfiles --create failed"
}
expect_mode "$run" 2770
[ "$(stat -c %U:%G "$run")" = "$(id -un):$(id -gn)" ] || fail "$run is owned by $(stat -c %U:%G "$run")"

echo "tmpfiles rule: ok"
