#!/usr/bin/env bash
# The installed tmpfiles rule, run by the real systemd-tmpfiles on a copy that points at a test
# folder, removes run logs last written more than 90 days ago and keeps the others.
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
sed "s|/var/log/odolink|$logs|" "$rule" >"$WORK/odolink.conf"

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

echo "tmpfiles rule: ok"
