#!/usr/bin/env bash
# The installed Prometheus alert rules are valid (promtool check rules) and each fires when it
# should and stays quiet otherwise (promtool test rules, on series shaped like the run summaries).
# Usage: alert_rules.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1

command -v promtool >/dev/null || skip "promtool not found (Debian package prometheus)"

prefix=$WORK/prefix
install_into "$build" "$prefix"
rules=$prefix/share/doc/odolink/examples/prometheus/odolink-alerts.yml
expect_file "$rules"

promtool check rules "$rules" >"$WORK/check.out" 2>&1 || { cat "$WORK/check.out" >&2; fail "promtool check rules failed"; }
cat "$WORK/check.out"

# The tests name the rules file beside them.
cp "$rules" "$(dirname "$0")/prometheus/odolink-alerts.test.yml" "$WORK/"
(cd "$WORK" && promtool test rules odolink-alerts.test.yml) >"$WORK/test.out" 2>&1 ||
    { cat "$WORK/test.out" >&2; fail "promtool test rules failed"; }
cat "$WORK/test.out"

# Every alert of the rules file has a test that fires it and one that does not.
for alert in $(sed -nE 's/^ *- alert: *([A-Za-z]+)$/\1/p' "$rules"); do
    grep -qE "alertname: $alert\$" "$WORK/odolink-alerts.test.yml" || fail "no test of $alert"
    awk -v a="$alert" '/alertname:/ { cur = $2 } /exp_alerts: \[\]/ && cur == a { quiet = 1 }
        /exp_labels:/ && cur == a { fired = 1 } END { exit !(quiet && fired) }' "$WORK/odolink-alerts.test.yml" ||
        fail "$alert lacks a firing or a quiet case"
done

echo "alert rules: ok"
