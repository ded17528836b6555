#!/usr/bin/env bash
# Unattended runs as an operator meets them under a real systemd (a container with systemd as
# PID 1), with the package installed and companies set up as README says: the journal follows a
# pass as it goes, at priority info; calls of one account are 32 s apart across runs; one run per
# company, whether the unit or a run by hand came first (75 counts as success for the unit); a
# company whose database is missing fails its unit with its final line at priority err; a lock file
# root makes under umask 077 is the service group's too.
# Usage: container_runs.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/container.sh"
build=$1
prefix=/opt/odolink

container_need
find_debs "$build"
container_boot
container_install "$DEB" "$TOOLS_DEB"

# Two vehicles: a pass makes two calls, 32 s apart, so a second pass is seen while it runs.
container_sim '{"accounts": {"acme-fleet": "secret", "beta-fleet": "secret"},
  "devices": {"358240051111110": {"distanceKm": 10}, "358240052222220": {"distanceKm": 20}}}'
day=$(date -d '-3 days' '+%Y-%m-%d %H:%M:00')
container_company acme ACME "{\"company\": \"ACME\", \"vehicles\": [
  {\"key\": 17, \"nrinreg\": \"B-17-ODO\", \"imei\": \"358240051111110\", \"readings\": [{\"date\": \"$day\", \"km\": 1000}]},
  {\"key\": 18, \"nrinreg\": \"B-18-ODO\", \"imei\": \"358240052222220\", \"readings\": [{\"date\": \"$day\", \"km\": 5000}]}]}"
# The timer keeps the service loaded, so its Result and ExecMainStatus can be read after a run.
cexec systemctl enable --now --quiet odolink@acme.timer
acme_run=(/opt/odolink/bin/odolink --config /etc/odolink/acme/Odolink.ini --log-dir /var/log/odolink/acme)

# wait_until_done UNIT: until the one-shot UNIT is no longer running (at most 3 minutes).
wait_until_done() {
    local _
    for _ in $(seq 1 1800); do
        [ "$(cexec systemctl is-active "$1" || true)" = activating ] || return 0
        sleep 0.1
    done
    fail "$1 still runs after 3 minutes"
}
# The request times of the service calls (GetDistanceByIMEI), in seconds, one a line.
call_times() {
    python3 - "$(inside /root/requests.jsonl)" <<'PY'
import json, sys
from datetime import datetime
for line in open(sys.argv[1]):
    r = json.loads(line)
    if r.get("operation") == "GetDistanceByIMEI":
        print(datetime.fromisoformat(r["time"].replace("Z", "+00:00")).timestamp())
PY
}

note "a first pass"
cexec systemctl start odolink@acme.service || { cexec journalctl -u odolink@acme.service --no-pager >&2; fail "the first pass failed"; }
[ "$(unit_state odolink@acme.service)" = "success 0" ] || fail "first pass: $(unit_state odolink@acme.service)"
[ "$(reading_km acme 17) $(reading_km acme 18)" = "1010 5020" ] || fail "the first pass stored $(reading_km acme 17) $(reading_km acme 18)"

note "a second pass, followed in the journal while it runs"
cexec systemctl start --no-block odolink@acme.service
invocation=
for _ in $(seq 1 100); do
    invocation=$(cexec systemctl show -p InvocationID --value odolink@acme.service)
    [ "$(cexec systemctl is-active odolink@acme.service || true)" = activating ] && [ -n "$invocation" ] && break
    sleep 0.1
done
[ "$(cexec systemctl is-active odolink@acme.service || true)" = activating ] || fail "the second pass did not start"
seen=
for _ in $(seq 1 900); do
    if cexec journalctl _SYSTEMD_INVOCATION_ID="$invocation" -o cat --no-pager | grep -q '^Interogare pentru autovehicol B-17-ODO '; then
        seen=$(cexec systemctl is-active odolink@acme.service || true)
        break
    fi
    sleep 0.1
done
[ -n "$seen" ] || fail "the second pass's question line never reached the journal"
[ "$seen" = activating ] || fail "the question line reached the journal only once the pass had ended"
cexec journalctl _SYSTEMD_INVOCATION_ID="$invocation" -p info -o cat --no-pager | grep -q '^Interogare pentru autovehicol ' ||
    fail "the question line is not at priority info or above"
cexec journalctl _SYSTEMD_INVOCATION_ID="$invocation" -p warning -o cat --no-pager | grep -q '^Interogare ' &&
    fail "the question line is at priority warning or above"

note "a run by hand as root while the unit runs does nothing and exits 75"
rc=0
cexec "${acme_run[@]}" >"$WORK/byhand.out" 2>"$WORK/byhand.err" || rc=$?
[ "$rc" = 75 ] || { cat "$WORK/byhand.err" >&2; fail "the run by hand exited with $rc, expected 75"; }
[ "$(wc -l <"$WORK/byhand.err")" = 1 ] && grep -q 'ACME' "$WORK/byhand.err" && grep -q '/run/odolink/odolink-[0-9a-f]*\.lock' "$WORK/byhand.err" ||
    { cat "$WORK/byhand.err" >&2; fail "the refused run's line does not name the company and the lock file"; }
wait_until_done odolink@acme.service
[ "$(unit_state odolink@acme.service)" = "success 0" ] || fail "second pass: $(unit_state odolink@acme.service)"
[ "$(reading_km acme 17) $(reading_km acme 18)" = "1020 5040" ] || fail "after two passes: $(reading_km acme 17) $(reading_km acme 18)"

note "the second pass's first call came at least 32 s after the first pass's last"
mapfile -t times < <(call_times)
[ "${#times[@]}" = 4 ] || fail "expected 4 service calls, the simulator saw ${#times[@]}"
awk -v a="${times[1]}" -v b="${times[2]}" 'BEGIN { exit !(b - a >= 31.9) }' ||
    fail "the second pass asked $(awk -v a="${times[1]}" -v b="${times[2]}" 'BEGIN { print b - a }') s after the first pass's last call"

note "the unit started while a run by hand holds the company ends with 75, counted as success"
cexec sh -c 'echo $$ >/root/byhand.pid; exec "$@" >/dev/null 2>&1' sh "${acme_run[@]}" &
byhand=$!
held=
for _ in $(seq 1 200); do
    rc=0
    cexec sh -c 'for f in /run/odolink/odolink-*.lock; do flock -n -E 99 "$f" true || exit $?; done' || rc=$?
    [ "$rc" = 99 ] && { held=1; break; }
    sleep 0.1
done
[ -n "$held" ] || fail "the run by hand did not take the company's lock"
cexec systemctl start odolink@acme.service || fail "the unit failed while a run by hand held the company"
[ "$(unit_state odolink@acme.service)" = "success 75" ] || fail "refused unit: $(unit_state odolink@acme.service)"
# The run by hand is stopped now rather than waiting out its pacing.
cexec sh -c 'kill -TERM "$(cat /root/byhand.pid)"'
wait "$byhand" || true

note "a company whose database is missing fails its unit, its final line at priority err"
container_company beta BETA ""
cexec systemctl start odolink@beta.service && fail "odolink@beta.service succeeded without a database"
cexec journalctl -u odolink@beta.service -p err -o cat --no-pager >"$WORK/beta.err"
grep -q '^odolink: failed (' "$WORK/beta.err" || { cexec journalctl -u odolink@beta.service --no-pager >&2; fail "no failed final line at priority err"; }

note "a lock file root makes under umask 077 can be opened by the service group"
container_company gamma GAMMA ""
before=$(cexec sh -c 'ls /run/odolink/*.lock')
cexec sh -c 'umask 077; exec /opt/odolink/bin/odolink --check --config /etc/odolink/gamma/Odolink.ini' >/dev/null 2>&1 || true
lock=$(comm -13 <(echo "$before") <(cexec sh -c 'ls /run/odolink/*.lock'))
[ -n "$lock" ] || fail "the setup check as root made no lock file"
[ "$(cexec stat -c '%U:%G %a' "$lock")" = "root:odolink 660" ] || fail "$lock is $(cexec stat -c '%U:%G %a' "$lock")"
cexec runuser -u odolink -- flock -n "$lock" true || fail "the service user cannot lock $lock"

container_stop
echo "container runs: ok"
