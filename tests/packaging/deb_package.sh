#!/usr/bin/env bash
# The Debian package: its control data, its layout, lintian's verdict, the extracted program running
# on its own; then, as root, the package installed, upgraded, removed and purged for real, and an
# upgrade from 1.0.0, which kept its configuration beside the program.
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
    dpkg --compare-versions "$(control_field Version)" gt 1.0.0 ||
        fail "version $(control_field Version) is not above 1.0.0, which kept its configuration in $prefix/bin"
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
    [ "$(cat "$WORK/control/conffiles")" = /etc/odolink/Odolink.ini ] ||
        fail "conffiles should list /etc/odolink/Odolink.ini alone: $(cat "$WORK/control/conffiles")"
    local script
    for script in preinst postinst prerm postrm; do
        expect_executable "$WORK/control/$script"
        sh -n "$WORK/control/$script" || fail "$script is not valid sh"
        grep -qE '@[A-Z_]+@' "$WORK/control/$script" && fail "$script holds an unreplaced @VARIABLE@"
    done
    return 0
}

check_layout() {
    expect_executable "$ROOT$prefix/bin/odolink"
    # The configuration is a conffile in /etc; the link beside the program is made at install.
    expect_file "$ROOT/etc/odolink/Odolink.ini"
    [ ! -e "$ROOT$prefix/bin/Odolink.ini" ] && [ ! -L "$ROOT$prefix/bin/Odolink.ini" ] ||
        fail "the package ships $prefix/bin/Odolink.ini"
    cmp -s "$ROOT/etc/odolink/Odolink.ini" "$ROOT/usr/share/doc/odolink/Odolink.ini.example" ||
        fail "the packaged configuration is not the example"
    local doc
    for doc in copyright changelog.gz README.md Odolink.ini.example company.ini.example; do
        expect_file "$ROOT/usr/share/doc/odolink/$doc"
    done
    [ ! -e "$ROOT$prefix/share/doc" ] || fail "documentation left under $prefix/share/doc"
    expect_file "$ROOT$prefix/share/odolink/cron.d/odolink"
    # systemd reads package units from /lib/systemd/system only, tmpfiles rules from /usr/lib.
    expect_line "$ROOT/lib/systemd/system/odolink.service" "ExecStart=$prefix/bin/odolink --log-dir /var/log/odolink"
    expect_line "$ROOT/lib/systemd/system/odolink.service" "Documentation=file:///usr/share/doc/odolink/README.md"
    expect_file "$ROOT/lib/systemd/system/odolink.timer"
    expect_file "$ROOT/lib/systemd/system/odolink@.service"
    expect_file "$ROOT/lib/systemd/system/odolink@.timer"
    expect_file "$ROOT/usr/lib/tmpfiles.d/odolink.conf"
    [ ! -e "$ROOT$prefix/lib" ] || fail "$prefix/lib is left in the package"
}

# Lintian, Debian's package checker: no error, no warning, and no override but the one allowed.
check_lintian() {
    if ! command -v lintian >/dev/null; then
        [ "$(id -u)" = 0 ] || { echo "lintian not installed and not root: lintian check skipped"; return 0; }
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian \
            >"$WORK/apt.out" 2>&1 || { cat "$WORK/apt.out" >&2; fail "cannot install lintian"; }
    fi
    local overrides
    overrides=$(grep -vE '^[[:space:]]*(#|$)' "$ROOT/usr/share/lintian/overrides/odolink")
    [ "$overrides" = "odolink: dir-or-file-in-opt *" ] ||
        fail "lintian overrides other than dir-or-file-in-opt: $overrides"
    lintian --show-overrides --tag-display-limit 0 "$DEB" >"$WORK/lintian.out" 2>&1 || true
    note "lintian: $(grep -c '^O: ' "$WORK/lintian.out" || true) overridden," \
        "$(grep -c '^[EW]: ' "$WORK/lintian.out" || true) errors and warnings"
    if grep -qE '^[EW]: ' "$WORK/lintian.out"; then
        grep -E '^[EW]: ' "$WORK/lintian.out" >&2
        fail "lintian reports errors or warnings"
    fi
    if grep -E '^O: ' "$WORK/lintian.out" | grep -vqE '^O: odolink: dir-or-file-in-opt '; then
        fail "lintian used an override other than dir-or-file-in-opt"
    fi
    grep -qE '^O: odolink: dir-or-file-in-opt ' "$WORK/lintian.out" ||
        fail "lintian ran no check of the package (no dir-or-file-in-opt seen): $(cat "$WORK/lintian.out")"
}

# The shipped configuration, unedited, names no company: the run says so in its log and ends.
check_unconfigured_run() {
    local bin=$ROOT$prefix/bin cwd=$WORK/cwd
    mkdir -p "$cwd"
    # As the package's postinst links it.
    ln -s "$ROOT/etc/odolink/Odolink.ini" "$bin/Odolink.ini"
    run_odolink "$bin/odolink" "$cwd"
    expect_log "$bin" "Nu ai setat in configurari parametrul NumeFirma" "Eroare la conectare la Oracle "
    rm "$bin"/TrackGPS_*.log "$bin/Odolink.ini"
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

# ---- Installed for real ----------------------------------------------------------------------

# expect_owner PATH USER:GROUP MODE
expect_owner() {
    [ -e "$1" ] || fail "missing $1"
    local got
    got="$(stat -c '%U:%G %a' "$1")"
    [ "$got" = "$2 $3" ] || fail "$1 is $got, expected $2 $3"
}
expect_gone() {
    local path
    for path in "$@"; do
        [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left"
    done
}
expect_override() { dpkg-statoverride --list "$1" >/dev/null || fail "no statoverride for $1"; }
expect_no_override() { ! dpkg-statoverride --list "$1" >/dev/null || fail "the statoverride of $1 is left"; }
expect_link() {
    [ "$(readlink "$prefix/bin/Odolink.ini")" = /etc/odolink/Odolink.ini ] ||
        fail "$prefix/bin/Odolink.ini is not a link to /etc/odolink/Odolink.ini"
}

# Only as root, on a machine where odolink is not installed already; one package test at a time,
# since they share the machine's dpkg.
can_install() {
    [ "$(id -u)" = 0 ] || { echo "not root: install steps skipped"; return 1; }
    if dpkg-query -W -f='${Status}' odolink 2>/dev/null | grep -q 'installed'; then
        echo "odolink is installed on this machine: install steps skipped"
        return 1
    fi
}
# dpkg ARGS...: no terminal to ask on, so a conffile question fails the step, and so does a warning.
dpkg_quiet() {
    DEBIAN_FRONTEND=noninteractive dpkg "$@" </dev/null >"$WORK/dpkg.out" 2>&1 || {
        cat "$WORK/dpkg.out" >&2
        fail "dpkg $* failed"
    }
    # /opt may hold other programs, and /etc/odolink the admin's companies: those stay, rightly.
    if grep -E "warning|^Configuration file '" "$WORK/dpkg.out" |
        grep -vE "directory '(/opt|/etc/odolink)' not empty so not removed" >&2; then
        fail "dpkg $* warned or asked"
    fi
}
purge_on_exit() {
    trap 'DEBIAN_FRONTEND=noninteractive dpkg --purge odolink >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
}

# A fleet of one company under /var/lib/odolink, as an admin places a database there, and a
# configuration for it: one vehicle without a device, so the pass asks the service nothing.
FLEET_INI=
make_fleet() {
    printf '%s\n' '{"company": "ACME", "vehicles": [{"key": 1, "nrinreg": "B-01-ABC", "imei": null,' \
        ' "readings": [{"date": "2025-03-04 10:00:00", "km": 1000}]}]}' >"$WORK/fleet.json"
    rm -rf /var/lib/odolink/fleet
    mkdir -p /var/lib/odolink
    "$ROOT$prefix/bin/odolink-fleetdb" "$WORK/fleet.json" /var/lib/odolink/fleet >/dev/null
    FLEET_INI=$(printf '%s\r\n' '[Configurari]' DriverID=SQLite OraDbName=/var/lib/odolink/fleet \
        NumeFirma=ACME TrackGPSUser=acme-fleet TrackGPSParola=secret)
}
# A start without arguments by the service user: it must find the company and the password in the
# configuration it reads through the link, and write its log beside the program.
expect_configured_run() {
    rm -f "$prefix"/bin/TrackGPS_*.log
    (cd /var/lib/odolink && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        timeout 60 runuser -u odolink -- "$prefix/bin/odolink") >"$WORK/odolink.out" 2>&1 ||
        { cat "$WORK/odolink.out" >&2; fail "the run as the service user failed"; }
    expect_log "$prefix/bin" "Conectat la Oracle " "Conectat la firma : ACME//var/lib/odolink/fleet" \
        "Start Update Kilometri bord" "0  autovehicole de actualizat " "Final Update Kilometri bord"
    rm -f "$prefix"/bin/TrackGPS_*.log
}

check_install() {
    note "install"
    dpkg_quiet -i "$DEB"
    getent passwd odolink >/dev/null || fail "no service user odolink"
    expect_owner "$prefix/bin" root:odolink 1775
    expect_owner /etc/odolink root:odolink 750
    expect_owner /etc/odolink/Odolink.ini root:odolink 640
    local path
    for path in "$prefix/bin" /etc/odolink /etc/odolink/Odolink.ini; do
        expect_override "$path"
    done
    expect_link
    expect_owner /var/lib/odolink odolink:odolink 755
    expect_owner /var/lib/odolink/metrics odolink:odolink 755
    expect_owner /var/log/odolink odolink:odolink 755
    expect_file /usr/lib/tmpfiles.d/odolink.conf
    expect_file /lib/systemd/system/odolink@.service
    expect_file /lib/systemd/system/odolink@.timer
    expect_file /usr/share/doc/odolink/copyright
    # Scheduling stays the admin's choice.
    expect_gone /etc/systemd/system/timers.target.wants/odolink.timer

    make_fleet
    printf '%s' "$FLEET_INI" >/etc/odolink/Odolink.ini
    expect_configured_run
}

check_upgrade_over_itself() {
    note "upgrade over itself keeps the edited configuration, without a question"
    cp /etc/odolink/Odolink.ini "$WORK/edited.ini"
    dpkg_quiet -i "$DEB"
    cmp -s /etc/odolink/Odolink.ini "$WORK/edited.ini" || fail "the upgrade changed /etc/odolink/Odolink.ini"
    expect_owner /etc/odolink/Odolink.ini root:odolink 640
    expect_gone /etc/odolink/Odolink.ini.dpkg-new /etc/odolink/Odolink.ini.dpkg-dist
    expect_link
    expect_configured_run
}

check_remove() {
    note "remove keeps the configuration, the logs and the permissions"
    echo log >/var/log/odolink/TrackGPS_20250101_02_30_00.log
    dpkg_quiet -r odolink
    expect_gone "$prefix/bin/odolink" "$prefix/bin/Odolink.ini" /lib/systemd/system/odolink@.service \
        /usr/lib/tmpfiles.d/odolink.conf
    cmp -s /etc/odolink/Odolink.ini "$WORK/edited.ini" || fail "remove changed /etc/odolink/Odolink.ini"
    expect_override /etc/odolink/Odolink.ini
    expect_file /var/log/odolink/TrackGPS_20250101_02_30_00.log
}

check_purge() {
    note "purge removes what the package made, and leaves logs and the admin's own files"
    mkdir -p /var/lib/odolink/acme /etc/odolink/beta
    touch /var/lib/odolink/acme/DEzeriRAZ_0 /var/lib/odolink/DEzeriRAZ_0 /var/lib/odolink/metrics/acme.prom
    echo '[Configurari]' >/etc/odolink/beta/Odolink.ini
    dpkg_quiet --purge odolink
    local path
    for path in /etc/odolink /etc/odolink/Odolink.ini "$prefix/bin" "$prefix/bin/Odolink.ini"; do
        expect_no_override "$path"
    done
    expect_gone /etc/odolink/Odolink.ini /var/lib/odolink/DEzeriRAZ_0 /var/lib/odolink/acme \
        /var/lib/odolink/metrics
    expect_file /etc/odolink/beta/Odolink.ini
    expect_file /var/lib/odolink/fleet/ACME.sqlite
    expect_file /var/log/odolink/TrackGPS_20250101_02_30_00.log
    rm -rf /etc/odolink /var/lib/odolink /var/log/odolink
}

# A package as 1.0.0 was, as far as an upgrade sees it: the configuration a conffile beside the
# program, its mode set by statoverride.
build_old_deb() {
    local old=$WORK/old
    mkdir -p "$old/DEBIAN" "$old$prefix/bin"
    cp "$ROOT/etc/odolink/Odolink.ini" "$old$prefix/bin/Odolink.ini"
    printf '%s\n' "Package: odolink" "Version: 1.0.0" "Architecture: $(dpkg --print-architecture)" \
        "Maintainer: Odolink maintainers <maintainers@odolink.org>" \
        "Description: fleet odometer readings from GPS tracking (as 1.0.0 was)" >"$old/DEBIAN/control"
    echo "$prefix/bin/Odolink.ini" >"$old/DEBIAN/conffiles"
    printf '%s\n' '#!/bin/sh' 'set -e' '[ "$1" = configure ] || exit 0' \
        'getent group odolink >/dev/null || groupadd --system odolink' \
        'getent passwd odolink >/dev/null || useradd --system --gid odolink --home-dir /var/lib/odolink --no-create-home --shell /usr/sbin/nologin odolink' \
        'install -d -o odolink -g odolink -m 0750 /var/lib/odolink' \
        "dpkg-statoverride --list $prefix/bin >/dev/null || dpkg-statoverride --update --add root odolink 1775 $prefix/bin" \
        "dpkg-statoverride --list $prefix/bin/Odolink.ini >/dev/null || dpkg-statoverride --update --add root odolink 0640 $prefix/bin/Odolink.ini" \
        >"$old/DEBIAN/postinst"
    chmod 0755 "$old/DEBIAN/postinst"
    OLD_DEB=$WORK/odolink_1.0.0.deb
    dpkg-deb --root-owner-group -b "$old" "$OLD_DEB" >/dev/null
}

check_upgrade_from_1_0_0() {
    build_old_deb
    note "upgrade from 1.0.0 with an edited configuration: the edits move to /etc/odolink"
    dpkg_quiet -i "$OLD_DEB"
    expect_owner "$prefix/bin/Odolink.ini" root:odolink 640
    make_fleet
    printf '%s' "$FLEET_INI" >"$prefix/bin/Odolink.ini"
    cp "$prefix/bin/Odolink.ini" "$WORK/edited.ini"
    dpkg_quiet -i "$DEB"
    cmp -s /etc/odolink/Odolink.ini "$WORK/edited.ini" ||
        fail "the edited configuration did not move to /etc/odolink"
    expect_owner /etc/odolink/Odolink.ini root:odolink 640
    expect_link
    expect_no_override "$prefix/bin/Odolink.ini"
    expect_gone "$prefix/bin/Odolink.ini.dpkg-remove"
    expect_configured_run
    dpkg_quiet --purge odolink
    expect_gone /etc/odolink/Odolink.ini "$prefix/bin/Odolink.ini"
    rm -rf /etc/odolink /var/lib/odolink /var/log/odolink

    note "upgrade from 1.0.0 with the configuration as shipped: the new one is installed"
    dpkg_quiet -i "$OLD_DEB"
    dpkg_quiet -i "$DEB"
    cmp -s /etc/odolink/Odolink.ini "$ROOT/etc/odolink/Odolink.ini" ||
        fail "/etc/odolink/Odolink.ini is not the packaged one"
    expect_owner /etc/odolink/Odolink.ini root:odolink 640
    expect_gone "$prefix/bin/Odolink.ini.dpkg-remove" /etc/odolink/Odolink.ini.dpkg-new
    expect_link
    dpkg_quiet --purge odolink
    rm -rf /etc/odolink /var/lib/odolink /var/log/odolink
}

build_deb
extract_deb "$WORK/root"
check_control
check_layout
check_lintian
check_unconfigured_run
check_demo_pass
if can_install; then
    exec 8>/tmp/odolink-package-test.lock
    flock 8
    purge_on_exit
    check_install
    check_upgrade_over_itself
    check_remove
    check_purge
    check_upgrade_from_1_0_0
fi

echo "deb package: ok"
