#!/usr/bin/env bash
# cmake --install lays out the expected tree, with the install prefix in the files that name it,
# and never overwrites a configured Odolink.ini.
# Usage: install_tree.sh BUILD_DIR WITH_SIM(0|1)
source "$(dirname "$0")/lib.sh"
build=$1 with_sim=$2
prefix=$WORK/prefix

install_into "$build" "$prefix"

expected="bin/Odolink.ini
bin/odolink
lib/systemd/system/odolink.service
lib/systemd/system/odolink.timer
lib/systemd/system/odolink@.service
lib/systemd/system/odolink@.timer
lib/tmpfiles.d/odolink.conf
share/doc/odolink/Odolink.ini.example
share/doc/odolink/company.ini.example
share/doc/odolink/README.md
share/doc/odolink/examples/prometheus/odolink-alerts.yml
share/odolink/cron.d/odolink"
[ "$with_sim" = 1 ] && expected+=$'\nbin/trackgps-sim'
expected+=$'\nbin/odolink-fleetdb'
expected=$(sort <<<"$expected")
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || {
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "installed tree differs from the expected one (< expected, > installed)"
}

expect_executable "$prefix/bin/odolink"
[ "$with_sim" = 1 ] && expect_executable "$prefix/bin/trackgps-sim"
# It holds the service password.
expect_mode "$prefix/bin/Odolink.ini" 640
cmp -s "$prefix/bin/Odolink.ini" "$prefix/share/doc/odolink/Odolink.ini.example" ||
    fail "the installed Odolink.ini is not the example"

# Every key the program reads is shown, set or commented out.
for key in OraDbName NumeFirma TrackGPSUser TrackGPSParola DriverID TrackGPSUrl TrackGPSCaFile; do
    grep -qE "^;?$key=" "$prefix/bin/Odolink.ini" || fail "the example Odolink.ini does not show $key"
done
grep -qE '@[A-Z_]+@' "$prefix/bin/Odolink.ini" "$prefix/share/doc/odolink/company.ini.example" \
    "$prefix/lib/systemd/system/odolink.service" "$prefix/lib/systemd/system/odolink@.service" \
    "$prefix/share/odolink/cron.d/odolink" && fail "an unreplaced @VARIABLE@ was installed"

# The units and the cron lines start the installed program; the logs go to /var/log, never beside
# the program or the configuration.
expect_line "$prefix/lib/systemd/system/odolink.service" "ExecStart=$prefix/bin/odolink --log-dir /var/log/odolink"
expect_line "$prefix/lib/systemd/system/odolink@.service" \
    "ExecStart=$prefix/bin/odolink --config /etc/odolink/%i/Odolink.ini --log-dir /var/log/odolink/%i"
[ "$(grep -cF " $prefix/bin/odolink --" "$prefix/share/odolink/cron.d/odolink")" = 2 ] ||
    fail "the cron lines do not start $prefix/bin/odolink"

# A company's example: every key shown, and its summary in the shared metrics folder.
for key in OraDbName NumeFirma TrackGPSUser TrackGPSParola DriverID TrackGPSUrl TrackGPSCaFile; do
    grep -qE "^;?$key=" "$prefix/share/doc/odolink/company.ini.example" ||
        fail "the company example does not show $key"
done
expect_line "$prefix/share/doc/odolink/company.ini.example" "SummaryFile=/var/lib/odolink/metrics/acme.prom"

note "a second install keeps the admin's Odolink.ini"
write_ini "$prefix/bin" NumeFirma=FIRMA1
cp "$prefix/bin/Odolink.ini" "$WORK/configured.ini"
install_into "$build" "$prefix"
cmp -s "$prefix/bin/Odolink.ini" "$WORK/configured.ini" || fail "a second install overwrote the configured Odolink.ini"

echo "install tree: ok"
