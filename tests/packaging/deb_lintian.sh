#!/bin/bash
# lintian finds no error and no warning in the package that deb_package.sh
# made; the pedantic, informational and overridden tags it does find are
# listed, so that the run shows them.
# Usage: deb_lintian.sh PACKAGE_WORK_DIR
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
work=$1
need lintian lintian
debs=("$work"/out/*.deb)
[ -f "${debs[0]}" ] || fail "no package in $work/out (the test packaging_deb makes it)"

# lintian says on stderr that it runs as root; that is all it says there.
report=$(lintian --pedantic --display-info --show-overrides --fail-on none "${debs[@]}" 2>/dev/null)
echo "$report"
if grep -E '^[EW]: ' <<<"$report" >&2; then fail "lintian reports errors or warnings"; fi
others=$(grep -oE '^[IPOX]: [^ ]+ [^ ]+' <<<"$report" | awk '{ print $1 " " $3 }' | sort -u | tr '\n' ' ' || true)
echo "lintian ok: no error or warning; other tags: ${others:-none}"
