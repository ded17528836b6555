#!/usr/bin/env bash
# Under a real systemd (a container with systemd as PID 1): the packages installed with apt, a
# company set up as README says, and its unit started by systemctl stores its readings with every
# restriction of the sandbox enforced; systemd rates both services' exposure 2.5 or lower; the
# single company's unit fails when its run fails; the program folder is root's alone; node_exporter's
# folder gets a link to the summary; purge with two companies enabled leaves no timer behind.
# Usage: container_units.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/container.sh"
build=$1
prefix=/opt/odolink

container_need
find_debs "$build"
container_boot
note "container up: systemd is PID $CONTAINER_PID here"

note "install both packages with apt"
container_install "$DEB" "$TOOLS_DEB"
# /run is the container's own tmpfs, seen from inside only.
expect_lock_folder() {
    local got
    got=$(cexec stat -c '%U:%G %a' /run/odolink 2>&1 || true)
    [ "$got" = "root:odolink 2770" ] || fail "/run/odolink is '$got' $1"
}
expect_lock_folder "after install"

note "the program folder is root's alone"
[ "$(cexec stat -c '%U:%G %a' $prefix/bin)" = "root:root 755" ] || fail "$prefix/bin is $(cexec stat -c '%U:%G %a' $prefix/bin)"
cexec runuser -u odolink -- mkdir $prefix/bin/sqldrivers 2>/dev/null && fail "the service user made $prefix/bin/sqldrivers"

note "the stand-in service, started inside"
container_sim '{"accounts": {"acme-fleet": "secret"}, "devices": {"358240051111110": {"distanceKm": 12}}}'

note "the company acme, set up as README says, its fleet in the company's working folder"
container_company acme ACME "{\"company\": \"ACME\", \"vehicles\": [{\"key\": 17, \"nrinreg\": \"B-17-ODO\",
  \"imei\": \"358240051111110\", \"readings\": [{\"date\": \"$(date -d '-3 days' '+%Y-%m-%d %H:%M:00')\", \"km\": 1000}]}]}"
# Where Debian's node_exporter reads its textfile collector's files.
cexec install -d -m 0755 /var/lib/prometheus/node-exporter
cexec systemctl enable --now --quiet odolink@acme.timer

note "systemctl start odolink@acme.service"
cexec systemctl start odolink@acme.service || {
    cexec journalctl -u odolink@acme.service --no-pager >&2
    fail "odolink@acme.service failed"
}
state=$(unit_state odolink@acme.service)
[ "$state" = "success 0" ] || fail "odolink@acme.service: Result and ExecMainStatus are '$state'"
km=$(reading_km acme 17)
[ "$km" = 1012 ] || fail "the newest reading of B-17-ODO is '$km', expected 1012"
compgen -G "$(inside /var/log/odolink/acme)/TrackGPS_*.log" >/dev/null || fail "no run log in /var/log/odolink/acme"
grep -qx 'odolink_run_success{company="ACME"} 1' "$(inside /var/lib/odolink/metrics/acme.prom)" ||
    fail "the summary does not say the run completed: $(cat "$(inside /var/lib/odolink/metrics/acme.prom)")"
cexec journalctl -u odolink@acme.service -o cat --no-pager >"$WORK/journal.out"
grep -q '^odolink: 1 vehicles: 1 stored, ' "$WORK/journal.out" || { cat "$WORK/journal.out" >&2; fail "no final line in the journal"; }
grep -q 'QStandardPaths\|XDG_RUNTIME_DIR' "$WORK/journal.out" && { cat "$WORK/journal.out" >&2; fail "Qt warned in the journal"; }
# What the sandbox leaves the run: the state, log and metrics folders and the lock folder.
[ "$(cexec systemctl show -p ProtectSystem --value odolink@acme.service)" = strict ] ||
    fail "odolink@acme.service does not run under ProtectSystem=strict"

note "every series the shipped alert rules ask for is in the summary the run wrote"
rules=$(inside /usr/share/doc/odolink/examples/prometheus/odolink-alerts.yml)
for series in $(grep -v '^ *#' "$rules" | grep -oE 'odolink_[a-z_]+' | sort -u); do
    grep -q "^$series{" "$(inside /var/lib/odolink/metrics/acme.prom)" ||
        fail "the alert rules ask for $series, which the summary does not hold"
done

note "node_exporter reads the company's summary through a link made after the run"
[ "$(cexec readlink /var/lib/prometheus/node-exporter/odolink-acme.prom)" = /var/lib/odolink/metrics/acme.prom ] ||
    fail "no link odolink-acme.prom to the summary in node_exporter's folder"

note "systemd-analyze security rates both services 2.5 or lower"
for unit in odolink@acme.service odolink.service; do
    rating=$(cexec systemd-analyze security --no-pager "$unit" | sed -nE 's/.*Overall exposure level for .*: ([0-9.]+) .*/\1/p')
    note "$unit: $rating"
    [ -n "$rating" ] || fail "no exposure level for $unit"
    awk -v r="$rating" 'BEGIN { exit !(r <= 2.5) }' || {
        cexec systemd-analyze security --no-pager "$unit" | grep '✗' >&2
        fail "$unit is rated $rating, above 2.5"
    }
done

note "the single company's unit, with the configuration as shipped, fails its unit"
cexec systemctl enable --now --quiet odolink.timer
cexec systemctl start odolink.service && fail "odolink.service succeeded with an empty configuration"
state=$(unit_state odolink.service)
[ "$state" = "exit-code 1" ] || fail "odolink.service: Result and ExecMainStatus are '$state', expected 'exit-code 1'"
# A run of the unit leaves the lock folder to the next one.
expect_lock_folder "after odolink.service ran"
cexec test -e /var/lib/prometheus/node-exporter/odolink.prom && fail "a link to a summary that does not exist"

note "purge with two companies enabled"
cexec install -d -o root -g odolink -m 0750 /etc/odolink/beta
cexec systemctl enable --now --quiet odolink@beta.timer
cexec env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq odolink odolink-tools >"$WORK/purge.out" 2>&1 ||
    { cat "$WORK/purge.out" >&2; fail "apt-get purge failed"; }
left=$(cd "$(inside /etc/systemd/system)" && find . -name 'odolink*')
[ -z "$left" ] || fail "purge left in /etc/systemd/system: $left"
timers=$(cexec systemctl list-timers --all --no-legend --no-pager)
grep -q odolink <<<"$timers" && fail "odolink timers are left: $timers"
# systemd keeps the record of a unit that failed (odolink.service above) until reset-failed; no unit
# file, loaded timer or running unit is left.
units=$(cexec systemctl list-unit-files --no-legend --no-pager 'odolink*' || true)
[ -z "$units" ] || fail "odolink unit files are left: $units"
units=$(cexec systemctl list-units --all --no-legend --no-pager 'odolink*' | grep -v ' not-found failed failed ' || true)
[ -z "$units" ] || fail "odolink units are left: $units"
for path in /run/odolink /var/lib/prometheus/node-exporter/odolink-acme.prom /var/lib/odolink/metrics; do
    cexec test -e "$path" -o -L "$path" && fail "purge left $path"
done

container_stop
echo "container units: ok"
