#!/usr/bin/env bash
# systemd accepts the installed service and timer units, the per-company templates as an instance.
# Usage: systemd_units.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1

command -v systemd-analyze >/dev/null || skip "systemd-analyze not found (Debian package systemd)"

# verify wants the program named by ExecStart to exist: check the units of an installed tree.
prefix=$WORK/prefix
install_into "$build" "$prefix"
units=$prefix/lib/systemd/system
# An instance is its template under the instance's name, as `systemctl enable odolink@acme.timer` does.
ln -s odolink@.service "$units/odolink@acme.service"
ln -s odolink@.timer "$units/odolink@acme.timer"

# verify FILE...: fails on any complaint about our units.
verify() {
    local rc=0
    systemd-analyze verify "$@" >"$WORK/verify.out" 2>&1 || rc=$?
    cat "$WORK/verify.out"
    # A bad setting is often only a warning ("..., ignoring") with exit code 0: any line about our
    # units fails the test, lines about the system's own units do not.
    [ "$rc" = 0 ] || fail "systemd-analyze verify $* exited with $rc"
    if grep -q 'odolink' "$WORK/verify.out"; then
        fail "systemd-analyze verify complained about the units"
    fi
}

note "the single company's units"
verify "$units/odolink.timer" "$units/odolink.service"
note "a company's instance"
verify "$units/odolink@acme.timer" "$units/odolink@acme.service"

# The sandbox, as systemd rates it from the unit files (the container test rates the loaded units):
# an overall exposure of 2.5 or lower.
for unit in odolink@acme.service odolink.service; do
    systemd-analyze security --offline=true --threshold=25 --no-pager \
        "$units/$unit" >"$WORK/security.out" 2>&1 || {
        grep -v '✓' "$WORK/security.out" >&2
        fail "$unit is rated above 2.5: $(tail -n 1 "$WORK/security.out")"
    }
    note "$(tail -n 1 "$WORK/security.out")"
done
for unit in odolink.service odolink@.service; do
    # The lock folder belongs to no unit: RuntimeDirectory= would delete it whenever the unit stops.
    grep -q '^RuntimeDirectory=' "$units/$unit" && fail "$unit owns a runtime folder"
    expect_line "$units/$unit" "ReadWritePaths=-/var/lib/odolink/metrics -/run/odolink"
    expect_line "$units/$unit" "SuccessExitStatus=75"
done
for timer in odolink.timer odolink@.timer; do
    expect_line "$units/$timer" "RandomizedDelaySec=30min"
    expect_line "$units/$timer" "Persistent=true"
done

# Each company works and logs in its own folders, which systemd makes for the instance.
expect_line "$units/odolink@.service" "StateDirectory=odolink/%i"
expect_line "$units/odolink@.service" "LogsDirectory=odolink/%i"
expect_line "$units/odolink@.service" "WorkingDirectory=/var/lib/odolink/%i"
expect_line "$units/odolink.service" "LogsDirectory=odolink"
# Both end a run within seconds of SIGTERM; the limit leaves margin above the program's 5 s.
for unit in odolink.service odolink@.service; do
    expect_line "$units/$unit" "TimeoutStopSec=15s"
done

echo "systemd units: ok"
