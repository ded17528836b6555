#!/usr/bin/env bash
# The Debian package: its control data, its layout, and the extracted program running on its own.
# Usage: deb_package.sh BUILD_DIR
# Steps are functions, so later checks (a pass on a demo fleet) can reuse the extracted tree.
source "$(dirname "$0")/lib.sh"
build=$1
prefix=/opt/odolink

command -v dpkg-deb >/dev/null || skip "dpkg-deb not found"

build_deb() {
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.out" 2>&1 || {
        cat "$WORK/cpack.out" >&2
        fail "cpack -G DEB failed (it needs the Debian packages dpkg-dev and file)"
    }
    DEB=$(find "$WORK/pkg" -maxdepth 1 -name 'odolink_*.deb')
    [ -n "$DEB" ] && [ "$(wc -l <<<"$DEB")" = 1 ] || fail "expected one odolink_*.deb, found: $DEB"
    note "built $(basename "$DEB")"
}

# extract_deb DIR: unpacks the package's files as dpkg would install them, relative to DIR.
extract_deb() {
    rm -rf "$1"
    dpkg -x "$DEB" "$1"
    ROOT=$1
}

control_field() { dpkg-deb -f "$DEB" "$1"; }

# The Debian package that holds PATH (as linked, or the file it leads to), or nothing.
owner_of() {
    local out
    out=$(dpkg -S "$1" 2>/dev/null) || out=$(dpkg -S "$(readlink -f "$1")" 2>/dev/null) || return 0
    sed -n '1s/:.*//p' <<<"$out"
}

check_control() {
    [ "$(control_field Package)" = odolink ] || fail "package name $(control_field Package)"
    local depends
    depends=$(control_field Depends | tr ',' '\n' | sed -E 's/^ *//; s/[ (].*//')
    note "Depends: $(control_field Depends)"
    # Each library the programs link comes from a package the .deb depends on.
    local elf lib path pkg
    for elf in "$ROOT$prefix"/bin/*; do
        [ -x "$elf" ] || continue
        for lib in $(readelf -d "$elf" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
            path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found { print $NF; found = 1 }')
            [ -n "$path" ] || fail "$lib (needed by $(basename "$elf")) not found on this machine"
            pkg=$(owner_of "$path")
            [ -n "$pkg" ] || fail "no Debian package holds $path"
            grep -qxF "$pkg" <<<"$depends" || fail "$lib ($pkg) is linked but not in Depends"
        done
    done
    # Loaded at run time rather than linked: the SQL drivers and the window's fonts.
    for pkg in libqt6sql6-sqlite libqt6sql6-odbc fonts-wine; do
        grep -qxF "$pkg" <<<"$depends" || fail "$pkg is not in Depends"
    done

    mkdir -p "$WORK/control"
    dpkg-deb -e "$DEB" "$WORK/control"
    expect_line "$WORK/control/conffiles" "$prefix/bin/Odolink.ini"
    local script
    for script in postinst prerm postrm; do
        expect_executable "$WORK/control/$script"
        sh -n "$WORK/control/$script" || fail "$script is not valid sh"
        grep -q '@' "$WORK/control/$script" && fail "$script holds an unreplaced @VARIABLE@"
    done
    return 0
}

check_layout() {
    expect_executable "$ROOT$prefix/bin/odolink"
    expect_file "$ROOT$prefix/bin/Odolink.ini"
    expect_file "$ROOT$prefix/share/doc/odolink/README.md"
    expect_file "$ROOT$prefix/share/odolink/cron.d/odolink"
    # systemd reads package units from /lib/systemd/system only.
    expect_line "$ROOT/lib/systemd/system/odolink.service" "ExecStart=$prefix/bin/odolink --log-dir /var/log/odolink"
    expect_file "$ROOT/lib/systemd/system/odolink.timer"
    expect_file "$ROOT/lib/systemd/system/odolink@.service"
    expect_file "$ROOT/lib/systemd/system/odolink@.timer"
    # systemd-tmpfiles reads package rules from /usr/lib/tmpfiles.d only.
    expect_file "$ROOT/usr/lib/tmpfiles.d/odolink.conf"
    expect_file "$ROOT$prefix/share/doc/odolink/company.ini.example"
    [ ! -e "$ROOT$prefix/lib" ] || fail "$prefix/lib is left in the package"
}

# expect_owner PATH USER:GROUP MODE
expect_owner() {
    [ -e "$1" ] || fail "missing $1"
    local got
    got="$(stat -c '%U:%G %a' "$1")"
    [ "$got" = "$2 $3" ] || fail "$1 is $got, expected $2 $3"
}

# The package installed for real with dpkg, then purged. Only as root, on a machine where odolink is
# not installed already; one package test at a time, since they share the machine's dpkg.
can_install() {
    [ "$(id -u)" = 0 ] || { echo "not root: install steps skipped"; return 1; }
    if dpkg-query -W -f='${Status}' odolink 2>/dev/null | grep -q 'installed'; then
        echo "odolink is installed on this machine: install steps skipped"
        return 1
    fi
}
dpkg_quiet() {
    DEBIAN_FRONTEND=noninteractive dpkg --force-confdef --force-confold "$@" >"$WORK/dpkg.out" 2>&1 || {
        cat "$WORK/dpkg.out" >&2
        fail "dpkg $* failed"
    }
}
purge_on_exit() {
    trap 'DEBIAN_FRONTEND=noninteractive dpkg --purge odolink >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
}

check_installed() {
    note "dpkg -i"
    dpkg_quiet -i "$DEB"
    getent passwd odolink >/dev/null || fail "no service user odolink"
    # The companies' configurations: root writes, the service user reads, nobody else.
    expect_owner /etc/odolink root:odolink 750
    dpkg-statoverride --list /etc/odolink >/dev/null || fail "/etc/odolink's mode is not a statoverride"
    expect_owner /var/lib/odolink odolink:odolink 755
    expect_owner /var/lib/odolink/metrics odolink:odolink 755
    expect_owner /var/log/odolink odolink:odolink 755
    expect_file /usr/lib/tmpfiles.d/odolink.conf
    expect_file /lib/systemd/system/odolink@.service
    expect_file /lib/systemd/system/odolink@.timer
}

check_purged() {
    note "dpkg --purge"
    # Left by purge: the run logs and what an admin put under /var/lib/odolink or /etc/odolink.
    mkdir -p /var/lib/odolink/acme /var/lib/odolink/fleet
    echo data >/var/lib/odolink/fleet/ACME.sqlite
    touch /var/lib/odolink/acme/DEzeriRAZ_0 /var/lib/odolink/DEzeriRAZ_0 /var/lib/odolink/metrics/acme.prom
    echo log >/var/log/odolink/TrackGPS_20250101_02_30_00.log
    dpkg_quiet --purge odolink
    for path in /etc/odolink "$prefix/bin"; do
        dpkg-statoverride --list "$path" >/dev/null && fail "the statoverride of $path was kept"
    done
    [ ! -e /etc/odolink ] || fail "/etc/odolink is left, empty"
    [ -f /var/lib/odolink/fleet/ACME.sqlite ] || fail "purge removed a database an admin put under /var/lib/odolink"
    for path in /var/lib/odolink/DEzeriRAZ_0 /var/lib/odolink/acme /var/lib/odolink/metrics; do
        [ ! -e "$path" ] || fail "purge left $path"
    done
    [ -f /var/log/odolink/TrackGPS_20250101_02_30_00.log ] || fail "purge removed a run log"
    rm -rf /var/lib/odolink /var/log/odolink
}

# The shipped Odolink.ini, unedited, names no company: the run says so in its log and ends.
check_unconfigured_run() {
    local bin=$ROOT$prefix/bin cwd=$WORK/cwd
    mkdir -p "$cwd"
    run_odolink "$bin/odolink" "$cwd"
    expect_log "$bin" "Nu ai setat in configurari parametrul NumeFirma" "Eroare la conectare la Oracle "
}

# The demo pass, run from the extracted package: its odolink, trackgps-sim and fleet builder.
check_demo_pass() {
    local top=$ROOT$prefix out=$WORK/demo.out
    [ -x "$top/bin/trackgps-sim" ] || { echo "no trackgps-sim in the package: demo pass skipped"; return 0; }
    bash "$(dirname "$0")/../../tools/demo/run.sh" "$top" > "$out" 2>&1 || { cat "$out" >&2; fail "demo pass failed"; }
    grep -q "odolink ended with exit code 0" "$out" || { cat "$out" >&2; fail "odolink did not end with 0"; }
    [ "$(grep -c 'KM returnati : ' "$out")" = 2 ] || { cat "$out" >&2; fail "expected two distances in the log"; }
    grep -q "Nu pot interoga un interval mai mare de 30 de zile. Vezi : B-19-OLD" "$out" || fail "no 30-day line"
    grep -q "Final Update Kilometri bord" "$out" || fail "no final line"
}

build_deb
extract_deb "$WORK/root"
check_control
check_layout
check_unconfigured_run
check_demo_pass
if can_install; then
    exec 8>/tmp/odolink-package-test.lock
    flock 8
    purge_on_exit
    check_installed
    check_purged
fi

echo "deb package: ok"
