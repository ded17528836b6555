#!/usr/bin/env bash
# The Debian packages odolink and odolink-tools (cut by build_debs.sh): their control data, their
# layout, lintian's verdict, the extracted program running on its own; then, as root, the packages
# installed, upgraded, removed and purged for real, an upgrade from 1.0.0, which kept its
# configuration beside the program, and one from 1.1.0, whose program folder the service user could
# write and whose package held the tools.
# Usage: deb_package.sh BUILD_DIR
# Steps are functions, so later checks (a pass on a demo fleet) can reuse the extracted tree.
source "$(dirname "$0")/lib.sh"
build=$1
prefix=/opt/odolink

command -v dpkg-deb >/dev/null || skip "dpkg-deb not found"

# extract_debs DIR: unpacks both packages' files as dpkg would install them, relative to DIR.
extract_debs() {
    rm -rf "$1"
    dpkg -x "$DEB" "$1"
    dpkg -x "$TOOLS_DEB" "$1"
    ROOT=$1
}

# control_field [PACKAGE_FILE] FIELD (the program's package by default)
control_field() {
    if [ $# = 2 ]; then dpkg-deb -f "$1" "$2"; else dpkg-deb -f "$DEB" "$1"; fi
}
# The packages in Depends, one a line.
depends_of() { control_field "$1" Depends | tr ',' '\n' | sed -E 's/^ *//; s/[ (].*//'; }

# The Debian package that holds PATH (as linked, or the file it leads to), or nothing.
owner_of() {
    local out
    out=$(dpkg -S "$1" 2>/dev/null) || out=$(dpkg -S "$(readlink -f "$1")" 2>/dev/null) || return 0
    sed -n '1s/:.*//p' <<<"$out"
}
# expect_linked_deps PACKAGE_FILE: each library its programs link comes from a package it depends on.
expect_linked_deps() {
    local deb=$1 depends elf lib path pkg
    depends=$(depends_of "$deb")
    rm -rf "$WORK/one"
    dpkg -x "$deb" "$WORK/one"
    for elf in "$WORK/one$prefix"/bin/*; do
        [ -x "$elf" ] || continue
        for lib in $(readelf -d "$elf" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
            path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found { print $NF; found = 1 }')
            [ -n "$path" ] || fail "$lib (needed by $(basename "$elf")) not found on this machine"
            pkg=$(owner_of "$path")
            [ -n "$pkg" ] || fail "no Debian package holds $path"
            grep -qxF "$pkg" <<<"$depends" || fail "$lib ($pkg) is linked but not in Depends of $(basename "$deb")"
        done
    done
}

check_control() {
    [ "$(control_field Package)" = odolink ] || fail "package name $(control_field Package)"
    [ "$(control_field "$TOOLS_DEB" Package)" = odolink-tools ] ||
        fail "tools package name $(control_field "$TOOLS_DEB" Package)"
    dpkg --compare-versions "$(control_field Version)" gt 1.1.0 ||
        fail "version $(control_field Version) is not above 1.1.0, which held the tools"
    local depends
    depends=$(depends_of "$DEB")
    note "Depends: $(control_field Depends)"
    note "odolink-tools Depends: $(control_field "$TOOLS_DEB" Depends)"
    expect_linked_deps "$DEB"
    expect_linked_deps "$TOOLS_DEB"
    # The simulator's web server stays out of production.
    if grep -q httpserver <<<"$depends"; then
        fail "odolink depends on the Qt HTTP Server: $(control_field Depends)"
    fi
    # Up to 1.1.0 odolink held the tools: the tools' package takes their files over.
    [ "$(control_field "$TOOLS_DEB" Replaces)" = "odolink (<< 1.2.0~)" ] &&
        [ "$(control_field "$TOOLS_DEB" Breaks)" = "odolink (<< 1.2.0~)" ] ||
        fail "odolink-tools does not replace and break odolink before 1.2.0"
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

# The files of PACKAGE_FILE, as dpkg lists them.
files_of() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|'; }

check_layout() {
    expect_executable "$ROOT$prefix/bin/odolink"
    # The trial tools are in their own package, with their own copyright and changelog.
    local files tool
    files=$(files_of "$DEB")
    for tool in trackgps-sim odolink-fleetdb; do
        ! grep -qx "$prefix/bin/$tool" <<<"$files" || fail "odolink ships $tool"
    done
    files=$(files_of "$TOOLS_DEB")
    grep -qx "$prefix/bin/odolink-fleetdb" <<<"$files" || fail "odolink-tools lacks odolink-fleetdb"
    grep -qx "$prefix/bin/odolink" <<<"$files" && fail "odolink-tools ships the program"
    expect_file "$ROOT/usr/share/doc/odolink-tools/copyright"
    expect_file "$ROOT/usr/share/doc/odolink-tools/changelog.gz"
    [ "$(zcat "$ROOT/usr/share/doc/odolink-tools/changelog.gz" | head -n 1)" = \
        "odolink-tools ($(control_field "$TOOLS_DEB" Version)) unstable; urgency=medium" ] ||
        fail "the tools' changelog does not start with their package and version"
    expect_file "$ROOT/usr/share/doc/odolink/examples/prometheus/odolink-alerts.yml"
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

# Lintian, Debian's package checker, on each package, with its informational tags too: no error, no
# warning, no note (a hardening tag above all), and no override but the one allowed.
check_lintian() {
    if ! command -v lintian >/dev/null; then
        [ "$(id -u)" = 0 ] || { echo "lintian not installed and not root: lintian check skipped"; return 0; }
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian \
            >"$WORK/apt.out" 2>&1 || { cat "$WORK/apt.out" >&2; fail "cannot install lintian"; }
    fi
    local deb package overrides out
    for deb in "$DEB" "$TOOLS_DEB"; do
        package=$(control_field "$deb" Package)
        out=$WORK/lintian-$package.out
        overrides=$(grep -vE '^[[:space:]]*(#|$)' "$ROOT/usr/share/lintian/overrides/$package")
        [ "$overrides" = "$package: dir-or-file-in-opt *" ] ||
            fail "lintian overrides of $package other than dir-or-file-in-opt: $overrides"
        lintian -I --show-overrides --tag-display-limit 0 "$deb" >"$out" 2>&1 || true
        note "lintian $package: $(grep -c '^O: ' "$out" || true) overridden," \
            "$(grep -c '^[EW]: ' "$out" || true) errors and warnings, $(grep -c '^I: ' "$out" || true) notes"
        grep -E '^I: ' "$out" || true
        if grep -qE '^[EW]: ' "$out"; then
            grep -E '^[EW]: ' "$out" >&2
            fail "lintian reports errors or warnings for $package"
        fi
        if grep -qE '^[EWI]: [^ ]+ hardening-' "$out"; then
            fail "lintian reports a binary of $package built without Debian's hardening flags"
        fi
        if grep -qE '^I: ' "$out"; then
            fail "lintian has notes on $package"
        fi
        if grep -E '^O: ' "$out" | grep -vqE "^O: $package: dir-or-file-in-opt "; then
            fail "lintian used an override of $package other than dir-or-file-in-opt"
        fi
        grep -qE "^O: $package: dir-or-file-in-opt " "$out" ||
            fail "lintian ran no check of $package (no dir-or-file-in-opt seen): $(cat "$out")"
    done
}

# The shipped configuration, unedited, names no company: the run says so in its log and, since the
# configuration asks for it (ExitCodeOnError=1), fails with exit code 1.
check_unconfigured_run() {
    local bin=$ROOT$prefix/bin cwd=$WORK/cwd
    mkdir -p "$cwd"
    expect_line "$ROOT/etc/odolink/Odolink.ini" "ExitCodeOnError=1"
    expect_line "$ROOT/usr/share/doc/odolink/company.ini.example" "ExitCodeOnError=1"
    # As the package's postinst links it.
    ln -s "$ROOT/etc/odolink/Odolink.ini" "$bin/Odolink.ini"
    run_odolink "$bin/odolink" "$cwd" 1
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
    trap 'DEBIAN_FRONTEND=noninteractive dpkg --purge odolink odolink-tools >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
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
# A start by hand by the service user as README gives it: it must find the company and the password
# in the configuration it reads through the link, write its log into /var/log/odolink, and print
# nothing but its final line (no runtime folder given, as under runuser: none is left in /tmp).
expect_configured_run() {
    rm -f /var/log/odolink/TrackGPS_*.log
    local before after
    before=$(find /tmp -maxdepth 1 -user odolink | sort)
    (cd /var/lib/odolink && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
        timeout 60 runuser -u odolink -- "$prefix/bin/odolink" --log-dir /var/log/odolink) \
        >"$WORK/odolink.out" 2>"$WORK/odolink.err" ||
        { cat "$WORK/odolink.out" "$WORK/odolink.err" >&2; fail "the run as the service user failed"; }
    expect_log /var/log/odolink "Conectat la Oracle " "Conectat la firma : ACME//var/lib/odolink/fleet" \
        "Start Update Kilometri bord" "0  autovehicole de actualizat " "Final Update Kilometri bord"
    [ ! -s "$WORK/odolink.out" ] || { cat "$WORK/odolink.out" >&2; fail "the run printed on stdout"; }
    [ "$(wc -l <"$WORK/odolink.err")" = 1 ] && grep -qE '^odolink: [0-9]+ vehicles: ' "$WORK/odolink.err" ||
        { cat "$WORK/odolink.err" >&2; fail "the run printed more than its final line on stderr"; }
    after=$(find /tmp -maxdepth 1 -user odolink | sort)
    [ "$before" = "$after" ] || fail "the run left in /tmp: $(comm -13 <(echo "$before") <(echo "$after"))"
    rm -f /var/log/odolink/TrackGPS_*.log
}

# The program folder is root's alone: the service user can neither add a plugin folder beside the
# program (Qt would load from it when root runs the program) nor replace anything there.
expect_root_program_folder() {
    expect_owner "$prefix/bin" root:root 755
    expect_no_override "$prefix/bin"
    local path
    for path in "$prefix/bin/odolink" "$prefix/bin/trackgps-sim" "$prefix/bin/odolink-fleetdb"; do
        [ -e "$path" ] || continue
        [ "$(stat -c %U:%G "$path")" = root:root ] && [ -z "$(find "$path" -perm /022)" ] ||
            fail "$path is $(stat -c '%U:%G %a' "$path")"
    done
    runuser -u odolink -- mkdir "$prefix/bin/sqldrivers" 2>/dev/null &&
        fail "the service user made $prefix/bin/sqldrivers"
    runuser -u odolink -- touch "$prefix/bin/odolink" 2>/dev/null && fail "the service user can write the program"
    [ ! -e "$prefix/bin/sqldrivers" ] || fail "$prefix/bin/sqldrivers exists"
}

check_install() {
    note "install"
    dpkg_quiet -i "$DEB" "$TOOLS_DEB"
    getent passwd odolink >/dev/null || fail "no service user odolink"
    expect_root_program_folder
    expect_owner /etc/odolink root:odolink 750
    expect_owner /etc/odolink/Odolink.ini root:odolink 640
    local path
    for path in /etc/odolink /etc/odolink/Odolink.ini; do
        expect_override "$path"
    done
    expect_link
    # The lock folder, made at once rather than at the next boot.
    expect_owner /run/odolink root:odolink 2770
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
    dpkg_quiet -i "$DEB" "$TOOLS_DEB"
    cmp -s /etc/odolink/Odolink.ini "$WORK/edited.ini" || fail "the upgrade changed /etc/odolink/Odolink.ini"
    expect_root_program_folder
    expect_owner /etc/odolink/Odolink.ini root:odolink 640
    expect_gone /etc/odolink/Odolink.ini.dpkg-new /etc/odolink/Odolink.ini.dpkg-dist
    expect_link
    expect_configured_run
}

check_remove() {
    note "remove keeps the configuration, the logs and the permissions"
    echo log >/var/log/odolink/TrackGPS_20250101_02_30_00.log
    dpkg_quiet -r odolink odolink-tools
    expect_gone "$prefix/bin/odolink" "$prefix/bin/Odolink.ini" /lib/systemd/system/odolink@.service \
        /usr/lib/tmpfiles.d/odolink.conf
    cmp -s /etc/odolink/Odolink.ini "$WORK/edited.ini" || fail "remove changed /etc/odolink/Odolink.ini"
    expect_override /etc/odolink/Odolink.ini
    expect_file /var/log/odolink/TrackGPS_20250101_02_30_00.log
}

check_purge() {
    note "purge removes what the package made, and leaves logs and the admin's own files"
    mkdir -p /var/lib/odolink/acme/.cache/fontconfig /etc/odolink/beta /etc/systemd/system/timers.target.wants
    touch /var/lib/odolink/acme/DEzeriRAZ_0 /var/lib/odolink/DEzeriRAZ_0 /var/lib/odolink/metrics/acme.prom \
        /var/lib/odolink/.odbc.ini /var/lib/odolink/acme/.odbc.ini /var/lib/odolink/acme/.cache/fontconfig/x.cache-8
    echo '[Configurari]' >/etc/odolink/beta/Odolink.ini
    # Two companies' timers, enabled as systemctl enable does (the container test does it for real).
    ln -sf /lib/systemd/system/odolink@.timer /etc/systemd/system/timers.target.wants/odolink@acme.timer
    ln -sf /lib/systemd/system/odolink@.timer /etc/systemd/system/timers.target.wants/odolink@beta.timer
    # odolink-tools has no conffiles: its removal left nothing to purge.
    dpkg_quiet --purge odolink
    local path
    for path in /etc/odolink /etc/odolink/Odolink.ini "$prefix/bin" "$prefix/bin/Odolink.ini"; do
        expect_no_override "$path"
    done
    expect_gone /etc/odolink/Odolink.ini /var/lib/odolink/DEzeriRAZ_0 /var/lib/odolink/acme \
        /var/lib/odolink/metrics /var/lib/odolink/.odbc.ini /run/odolink \
        /etc/systemd/system/timers.target.wants/odolink@acme.timer \
        /etc/systemd/system/timers.target.wants/odolink@beta.timer
    expect_file /etc/odolink/beta/Odolink.ini
    expect_file /var/lib/odolink/fleet/ACME.sqlite
    expect_file /var/log/odolink/TrackGPS_20250101_02_30_00.log
    rm -rf /etc/odolink /var/lib/odolink /var/log/odolink
}

# A package as 1.0.0 was, as far as an upgrade sees it: the configuration a conffile beside the
# program, its mode set by statoverride.
build_old_deb() {
    local old=$WORK/old
    rm -rf "$old"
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

# A package as 1.1.0 was, as far as an upgrade sees it: the configuration a conffile in /etc, the
# tools beside the program, and the program folder group-writable through a statoverride.
build_1_1_0_deb() {
    local old=$WORK/old-1.1.0
    rm -rf "$old"
    mkdir -p "$old/DEBIAN" "$old$prefix/bin" "$old/etc/odolink"
    cp "$ROOT/etc/odolink/Odolink.ini" "$old/etc/odolink/Odolink.ini"
    printf '#!/bin/sh\nexit 0\n' >"$old$prefix/bin/trackgps-sim"
    chmod 0755 "$old$prefix/bin/trackgps-sim"
    printf '%s\n' "Package: odolink" "Version: 1.1.0" "Architecture: $(dpkg --print-architecture)" \
        "Maintainer: Odolink maintainers <maintainers@odolink.org>" \
        "Description: fleet odometer readings from GPS tracking (as 1.1.0 was)" >"$old/DEBIAN/control"
    echo /etc/odolink/Odolink.ini >"$old/DEBIAN/conffiles"
    printf '%s\n' '#!/bin/sh' 'set -e' '[ "$1" = configure ] || exit 0' \
        'getent group odolink >/dev/null || groupadd --system odolink' \
        'getent passwd odolink >/dev/null || useradd --system --gid odolink --home-dir /var/lib/odolink --no-create-home --shell /usr/sbin/nologin odolink' \
        'install -d -o odolink -g odolink -m 0755 /var/lib/odolink /var/log/odolink' \
        "dpkg-statoverride --list $prefix/bin >/dev/null || dpkg-statoverride --update --add root odolink 1775 $prefix/bin" \
        >"$old/DEBIAN/postinst"
    chmod 0755 "$old/DEBIAN/postinst"
    OLD_1_1_0_DEB=$WORK/odolink_1.1.0.deb
    dpkg-deb --root-owner-group -b "$old" "$OLD_1_1_0_DEB" >/dev/null
}

check_upgrade_from_1_1_0() {
    build_1_1_0_deb
    note "upgrade from 1.1.0: the program folder becomes root's alone, the tools change package"
    dpkg_quiet -i "$OLD_1_1_0_DEB"
    expect_owner "$prefix/bin" root:odolink 1775
    dpkg_quiet -i "$DEB" "$TOOLS_DEB"
    expect_root_program_folder
    [ "$(dpkg -S "$prefix/bin/trackgps-sim" | sed 's/:.*//')" = odolink-tools ] ||
        fail "trackgps-sim does not belong to odolink-tools: $(dpkg -S "$prefix/bin/trackgps-sim")"
    expect_link
    make_fleet
    printf '%s' "$FLEET_INI" >/etc/odolink/Odolink.ini
    expect_configured_run
    dpkg_quiet --purge odolink odolink-tools
    rm -rf /etc/odolink /var/lib/odolink /var/log/odolink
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
    expect_gone "$prefix/bin/Odolink.ini.dpkg-remove" /etc/odolink/Odolink.ini.dpkg-new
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

find_debs "$build"
note "packages $(basename "$DEB") and $(basename "$TOOLS_DEB")"
extract_debs "$WORK/root"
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
    check_upgrade_from_1_1_0
fi

echo "deb package: ok"
