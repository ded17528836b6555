#!/usr/bin/env bash
# Cuts the Debian packages once for the tests that install them: odolink and odolink-tools in
# BUILD_DIR/packaging/debs (replaced whole, so a failed run leaves no old package there).
# Usage: build_debs.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1
out=$build/packaging/debs

command -v dpkg-deb >/dev/null || skip "dpkg-deb not found"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.out" 2>&1 || {
    cat "$WORK/cpack.out" >&2
    fail "cpack -G DEB failed (it needs the Debian packages dpkg-dev and file)"
}
cat "$WORK/cpack.out"
# CPack's own warnings (a bad pattern in its configuration, say) are faults of the build.
if grep -qiE 'warning' "$WORK/cpack.out"; then
    fail "cpack warned"
fi
mkdir -p "$WORK/debs"
mv "$WORK"/pkg/*.deb "$WORK/debs/"
rm -rf "$out"
mkdir -p "$(dirname "$out")"
mv "$WORK/debs" "$out"
ls -l "$out"
