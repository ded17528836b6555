# A Debian 12 container with systemd as PID 1, for the tests that need a real systemd: units as
# systemd starts them, their sandbox enforced, the journal, timers, install and purge.
# Source lib.sh first. Needs root, systemd-nspawn (systemd-container) and debootstrap.
#
#   container_need              skip the test unless the container can be made here
#   container_boot              boot a fresh copy of the cached root; sets CONTAINER_PID
#   cexec CMD...                run CMD inside as root, with a clean environment
#   container_stop              power it off and remove the copy (done on exit too)

# The root is made once per machine and kept as a tarball; the tests unpack a fresh copy each.
CONTAINER_CACHE=${ODOLINK_CONTAINER_CACHE:-/var/cache/odolink-tests}
CONTAINER_PACKAGES=systemd,systemd-sysv,dbus,sqlite3,ca-certificates,procps
CONTAINER_PID=
CONTAINER_NSPAWN=
CONTAINER_DIR=

container_need() {
    [ "$(id -u)" = 0 ] || skip "needs root: the container test boots systemd with systemd-nspawn"
    local tool
    for tool in systemd-nspawn debootstrap nsenter; do
        command -v "$tool" >/dev/null ||
            skip "$tool not found (Debian packages systemd-container, debootstrap, util-linux)"
    done
}

# The Debian mirror apt already uses on this machine: no address is written into the tests.
container_mirror() {
    local mirror=
    if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
        # deb822 stanzas: the first URIs of a stanza whose suites include bookworm itself.
        mirror=$(awk 'BEGIN { RS = ""; FS = "\n" }
            {
                uri = ""; ok = 0
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^URIs:/) { split($i, f, /[ \t]+/); uri = f[2] }
                    if ($i ~ /^Suites:/ && $i ~ /[ \t]bookworm([ \t]|$)/) ok = 1
                    if ($i ~ /^Types:/ && $i !~ /[ \t]deb([ \t]|$)/) uri = "x"
                }
                if (ok && uri != "" && uri != "x") { print uri; exit }
            }' /etc/apt/sources.list.d/*.sources)
    fi
    if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
        mirror=$(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++;
            if ($(i + 1) == "bookworm") { print $i; exit } }' /etc/apt/sources.list)
    fi
    [ -n "$mirror" ] || fail "no bookworm mirror in /etc/apt/sources.list or /etc/apt/sources.list.d"
    printf '%s\n' "$mirror"
}

# The cached root's tarball, made under a lock in a folder of its own and moved into place whole, so
# two tests that start at once neither make it twice nor read half of it.
container_image() {
    local key image tmp mirror lockfd
    key=$(printf '%s\n' bookworm "$CONTAINER_PACKAGES" 1 | sha256sum | cut -c1-12)
    image=$CONTAINER_CACHE/bookworm-$key.tar
    mkdir -p "$CONTAINER_CACHE/apt-archives/partial"
    if [ ! -f "$image" ]; then
        exec {lockfd}>"$CONTAINER_CACHE/.lock"
        flock "$lockfd"
        if [ ! -f "$image" ]; then
            mirror=$(container_mirror)
            note "making the container root once (debootstrap bookworm from $mirror)" >&2
            tmp=$(mktemp -d "$CONTAINER_CACHE/make.XXXXXX")
            if ! debootstrap --variant=minbase --include="$CONTAINER_PACKAGES" bookworm "$tmp/root" \
                "$mirror" >"$tmp/debootstrap.log" 2>&1; then
                tail -n 30 "$tmp/debootstrap.log" >&2
                rm -rf "$tmp"
                fail "debootstrap failed"
            fi
            # Package lists, so that apt-get installs the package's dependencies inside.
            chroot "$tmp/root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin apt-get -qq update \
                >"$tmp/update.log" 2>&1 || { cat "$tmp/update.log" >&2; rm -rf "$tmp"; fail "apt-get update failed"; }
            # A fixed machine id is replaced at each boot by an empty file: systemd makes a fresh one.
            : >"$tmp/root/etc/machine-id"
            tar -C "$tmp/root" -cf "$tmp/image.tar" .
            mv "$tmp/image.tar" "$image"
            rm -rf "$tmp"
        fi
        exec {lockfd}>&-
    fi
    printf '%s\n' "$image"
}

container_boot() {
    local image i state
    image=$(container_image)
    CONTAINER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/odolink-container.XXXXXX")
    trap 'container_stop; rm -rf "$WORK"' EXIT
    tar -C "$CONTAINER_DIR" -xf "$image"
    # The downloaded packages are shared by all copies (apt locks the folder while it writes).
    systemd-nspawn -q -D "$CONTAINER_DIR" -b --console=passive --register=no --keep-unit \
        --bind="$CONTAINER_CACHE/apt-archives:/var/cache/apt/archives" \
        >"$WORK/nspawn.out" 2>&1 &
    CONTAINER_NSPAWN=$!
    for i in $(seq 1 300); do
        CONTAINER_PID=$(pgrep -P "$CONTAINER_NSPAWN" -x systemd || true)
        [ -n "$CONTAINER_PID" ] && break
        kill -0 "$CONTAINER_NSPAWN" 2>/dev/null || { cat "$WORK/nspawn.out" >&2; fail "systemd-nspawn ended"; }
        sleep 0.1
    done
    [ -n "$CONTAINER_PID" ] || fail "no systemd in the container after 30 s"
    for i in $(seq 1 600); do
        state=$(cexec systemctl is-system-running 2>/dev/null || true)
        case $state in
        running) return 0 ;;
        degraded)
            cexec systemctl --failed --no-legend >&2 || true
            fail "the container's systemd is degraded"
            ;;
        esac
        sleep 0.1
    done
    fail "the container's systemd is not running after 60 s (state: $state)"
}

# cexec CMD...: as root inside the container; the environment is the container's own, not this
# machine's (ODOLINK_RUN_DIR, XDG_RUNTIME_DIR, PATH would otherwise go in).
cexec() {
    nsenter -t "$CONTAINER_PID" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}

# A clean poweroff, then whatever is left is killed and the copy removed.
container_stop() {
    local i
    if [ -n "$CONTAINER_NSPAWN" ]; then
        [ -n "$CONTAINER_PID" ] && kill -s SIGRTMIN+4 "$CONTAINER_PID" 2>/dev/null || true
        for i in $(seq 1 300); do
            kill -0 "$CONTAINER_NSPAWN" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$CONTAINER_NSPAWN" 2>/dev/null || true
        wait "$CONTAINER_NSPAWN" 2>/dev/null || true
        CONTAINER_NSPAWN=
        CONTAINER_PID=
    fi
    if [ -n "$CONTAINER_DIR" ]; then
        rm -rf "$CONTAINER_DIR"
        CONTAINER_DIR=
    fi
}

# ---- Odolink in the container -------------------------------------------------------------------

# In-container paths, reached from here through the container's root folder (not /run: the
# container's own tmpfs is seen from inside only).
inside() { printf '%s%s' "$CONTAINER_DIR" "$1"; }

# unit_state UNIT: "Result ExecMainStatus" of a unit systemd still has loaded.
unit_state() { cexec systemctl show -p Result -p ExecMainStatus --value "$1" | paste -sd' '; }

# container_install DEB...: apt-get install of the packages, with their dependencies.
container_install() {
    local deb names=()
    mkdir -p "$(inside /root/debs)"
    for deb in "$@"; do
        cp "$deb" "$(inside /root/debs/)"
        names+=("/root/debs/$(basename "$deb")")
    done
    # The cached root's package lists may have aged past what the mirror still serves: refreshed once.
    cexec env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${names[@]}" \
        >"$WORK/apt.out" 2>&1 ||
        { cexec apt-get update -qq >"$WORK/apt.out" 2>&1 &&
            cexec env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${names[@]}" \
                >"$WORK/apt.out" 2>&1; } ||
        { tail -n 40 "$WORK/apt.out" >&2; fail "apt-get install of the packages failed"; }
}

# container_sim DATA_JSON: trackgps-sim as a transient unit inside, its requests in
# /root/requests.jsonl; sets SIM_URL from the LISTENING line in its journal.
container_sim() {
    printf '%s\n' "$1" >"$(inside /root/sim.json)"
    cexec systemd-run --quiet --unit=trackgps-sim /opt/odolink/bin/trackgps-sim --listen 127.0.0.1:0 \
        --data /root/sim.json --journal /root/requests.jsonl
    SIM_URL=
    local _
    for _ in $(seq 1 100); do
        SIM_URL=$(cexec journalctl -u trackgps-sim -o cat --no-pager | sed -n 's/^LISTENING //p')
        [ -n "$SIM_URL" ] && return 0
        sleep 0.1
    done
    cexec journalctl -u trackgps-sim --no-pager >&2
    fail "trackgps-sim did not say where it listens"
}

# container_company NAME COMPANY FLEET_JSON: a company set up as README says (its configuration
# from the example, owned root:odolink 0640), on an embedded fleet in its working folder, served by
# the simulator with the account NAME-fleet / secret. FLEET_JSON empty: no database at all.
container_company() {
    local name=$1 company=$2 fleet=$3 etc=/etc/odolink/$1
    cexec install -d -o root -g odolink -m 0750 "$etc"
    cexec install -o root -g odolink -m 0640 /usr/share/doc/odolink/company.ini.example "$etc/Odolink.ini"
    cexec sed -i -e "s|^OraDbName=.*|OraDbName=/var/lib/odolink/$name/fleet|" -e 's|^;DriverID=.*|DriverID=SQLite|' \
        -e "s|^NumeFirma=.*|NumeFirma=$company|" -e "s|^TrackGPSUser=.*|TrackGPSUser=$name-fleet|" \
        -e 's|^TrackGPSParola=.*|TrackGPSParola=secret|' -e "s|^;TrackGPSUrl=.*|TrackGPSUrl=$SIM_URL|" \
        -e "s|^SummaryFile=.*|SummaryFile=/var/lib/odolink/metrics/$name.prom|" "$etc/Odolink.ini"
    cexec install -d -o odolink -g odolink -m 0755 "/var/lib/odolink/$name"
    if [ -n "$fleet" ]; then
        printf '%s\n' "$fleet" >"$(inside "/root/$name-fleet.json")"
        cexec /opt/odolink/bin/odolink-fleetdb "/root/$name-fleet.json" "/var/lib/odolink/$name/fleet" >/dev/null
        cexec chown -R odolink:odolink "/var/lib/odolink/$name/fleet"
    fi
}

# reading_km NAME KEY: the newest reading of the vehicle KEY in company NAME's fleet.
reading_km() {
    cexec sqlite3 "/var/lib/odolink/$1/fleet/$(cexec sed -n 's/^NumeFirma=//p' "/etc/odolink/$1/Odolink.ini").sqlite" \
        "SELECT KMBORD FROM NPARC0 WHERE CODNPARCAUT = $2 ORDER BY CODNPARC0 DESC LIMIT 1"
}
