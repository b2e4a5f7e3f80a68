#!/bin/bash
# The installed MIME package parses and gives *.hlv names exactly one type,
# an application/ type with the preset comment and an icon of its own.
# Usage: mime_type.sh STAGE_DIR WORK_DIR
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
stage=$1 work=$2
need update-mime-database shared-mime-info
package=$stage/share/mime/packages/hlvmidibreathctrl-mime.xml
[ -f "$package" ] || fail "$package is missing"

rm -rf "$work" && mkdir -p "$work/mime/packages"
cp "$package" "$work/mime/packages/"
# update-mime-database skips a file it cannot parse and still exits 0.
log=$(update-mime-database "$work/mime" 2>&1) || { echo "$log" >&2; fail "update-mime-database failed"; }
if grep -iE 'fail|error' <<<"$log" >&2; then fail "update-mime-database did not take the package"; fi

types=$(awk -F: '$3 == "*.hlv" { print $2 }' "$work/mime/globs2")
[ "$(wc -w <<<"$types")" = 1 ] || fail "*.hlv should map to one type, maps to: '${types}'"
[[ $types == application/* ]] || fail "$types is not an application/ type"

described=$work/mime/$types.xml
[ -f "$described" ] || fail "update-mime-database wrote no description of $types"
grep -q '<comment>Halvane MIDI Breath Controller preset</comment>' "$described" ||
  fail "$types lacks the comment 'Halvane MIDI Breath Controller preset'"
grep -q '<comment xml:lang="de">Preset für Halvane MIDI Breath Controller</comment>' "$described" ||
  fail "$types lacks its German comment"
# A file manager shows the type's icon: the type's name with "-" for "/".
icon=${types/\//-}
for size in 16x16 48x48 256x256 scalable; do
  compgen -G "$stage/share/icons/hicolor/$size/mimetypes/$icon.*" >/dev/null || fail "no $size icon $icon for $types"
done
echo "mime ok: *.hlv is $types, icon $icon"
