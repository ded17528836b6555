#!/usr/bin/env bash
# The installed cron lines run the program each night, skip a run while another holds the lock, make
# their log folder and remove their own logs older than 90 days: the single company's line, and the
# commented line a host with several companies copies once per company.
# Usage: cron_line.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1
command -v flock >/dev/null || skip "flock not found (Debian package util-linux)"

prefix=$WORK/prefix
install_into "$build" "$prefix"
cron=$prefix/share/odolink/cron.d/odolink

# One entry of /etc/cron.d form: minute hour day month weekday, the user, then the command.
entries=$(grep -vE '^[[:space:]]*(#|$)' "$cron")
[ "$(wc -l <<<"$entries")" = 1 ] || fail "$cron should hold exactly one active entry"
company_entries=$(sed -nE 's/^#([0-9].*)/\1/p' "$cron")
[ "$(wc -l <<<"$company_entries")" = 1 ] || fail "$cron should hold exactly one commented company entry"

# The command of ENTRY as cron would run it, with /var/lib, /var/log, /etc and syslog moved into the
# test's own folders.
state=$WORK/state logs=$WORK/log etc=$WORK/etc
mkdir -p "$state" "$etc"
command_of() {
    local minute hour day month weekday user command
    read -r minute hour day month weekday user command <<<"$1"
    [ "$minute $hour $day $month $weekday" = "30 2 * * *" ] || fail "not once a night at 02:30: $1"
    [ "$user" = odolink ] || fail "the entry runs as '$user', expected odolink"
    [[ $command == *"cd /var/lib/odolink"* ]] || fail "the cron command does not work in /var/lib/odolink: $command"
    command=${command//\/var\/lib\/odolink/$state}
    command=${command//\/var\/log\/odolink/$logs}
    command=${command//\/etc\/odolink/$etc}
    command=${command//logger -t /cat >>$WORK/syslog # }
    printf '%s' "$command"
}
# cron's bare environment; the sanitizers' settings pass through for a sanitizer build.
run_cron() {
    (cd / && timeout 90 env -i PATH=/usr/bin:/bin HOME="$state" SHELL=/bin/sh \
        ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} \
        ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} /bin/sh -c "$1")
}
# old FILE DAYS: a log last written DAYS ago.
old() {
    mkdir -p "$(dirname "$1")"
    echo "[02:30:00] Final Update Kilometri bord" >"$1"
    touch -d "$2 days ago" "$1"
}

single=$(command_of "$entries")

note "a run while another holds the lock does nothing"
exec 9>"$state/odolink.lock"
flock 9
run_cron "$single" 9>&- || fail "the cron command failed or waited while the lock was held"
exec 9>&-
if compgen -G "$logs/TrackGPS_*.log" >/dev/null || compgen -G "$prefix/bin/TrackGPS_*.log" >/dev/null; then
    fail "the program ran although the lock was held"
fi

note "a run on its own makes the log folder, writes its log there and removes old logs"
rm -rf "$logs"
write_ini "$prefix/bin" OraDbName=ZeltDB2 NumeFirma=
run_cron "$single" || fail "the cron command failed"
expect_log "$logs" "Nu ai setat in configurari parametrul NumeFirma" "Eroare la conectare la Oracle "
compgen -G "$prefix/bin/TrackGPS_*.log" >/dev/null && fail "the cron run wrote its log beside the program"
old "$logs/TrackGPS_20250101_02_30_00.log" 100
old "$logs/acme/TrackGPS_20250101_02_30_00.log" 100
run_cron "$single" || fail "the cron command failed"
[ ! -e "$logs/TrackGPS_20250101_02_30_00.log" ] || fail "a log of 100 days ago was kept"
[ -e "$logs/acme/TrackGPS_20250101_02_30_00.log" ] || fail "the single company's line removed a company's log"
[ -n "$(find "$logs" -maxdepth 1 -name 'TrackGPS_*.log' -mmin -10)" ] || fail "the recent logs were removed"

note "a company's line, copied for the company beta"
company=$(command_of "${company_entries//acme/beta}")
mkdir -p "$etc/beta"
write_ini "$etc/beta" OraDbName= NumeFirma=BETA
run_cron "$company" || fail "the company's cron command failed"
expect_log "$logs/beta" "Nu ai setat in configurari parametrul OraDBName" "Eroare la conectare la Oracle "
[ -d "$state/beta" ] || fail "the company's working folder was not made"
[ -z "$(find "$etc/beta" -name 'TrackGPS_*')" ] || fail "the company's run wrote beside its configuration"
old "$logs/beta/TrackGPS_20250101_02_30_00.log" 100
run_cron "$company" || fail "the company's cron command failed"
[ ! -e "$logs/beta/TrackGPS_20250101_02_30_00.log" ] || fail "a company's log of 100 days ago was kept"
[ -e "$logs/acme/TrackGPS_20250101_02_30_00.log" ] || fail "one company's line removed another's log"

echo "cron line: ok"
