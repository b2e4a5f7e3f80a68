#!/bin/bash
# The installed desktop entry passes desktop-file-validate without warnings,
# starts the installed program with at most one local preset path, names an
# installed icon, is registered for the MIME type that *.hlv maps to, and
# speaks German, French and Spanish too.
# Usage: desktop_entry.sh STAGE_DIR WORK_DIR
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
stage=$1 work=$2
need desktop-file-validate desktop-file-utils
need update-desktop-database desktop-file-utils
need update-mime-database shared-mime-info
entries=("$stage"/share/applications/*.desktop)
[ "${#entries[@]}" = 1 ] && [ -f "${entries[0]}" ] || fail "want one desktop entry, have: ${entries[*]}"
entry=${entries[0]}
name=${entry##*/}

report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report" >&2; fail "desktop-file-validate rejects the entry"; }
if grep -E '(error|warning):' <<<"$report" >&2; then fail "desktop-file-validate warns about the entry"; fi

# The menus show the entry in the desktop's language.
for lang in de fr es; do
  comment=$(desktop_key "$entry" "Comment[$lang]")
  [ -n "$comment" ] && [ "$comment" != "$(desktop_key "$entry" Comment)" ] || fail "the entry has no Comment[$lang]"
done

# The program takes one optional file path: %f, never %F (several files)
# nor %u/%U (URIs it cannot open).
read -r -a exec <<<"$(desktop_key "$entry" Exec)"
[ "${#exec[@]}" -ge 1 ] || fail "Exec is empty"
[ -x "$stage/bin/${exec[0]}" ] || fail "Exec runs '${exec[0]}', which is not an installed program"
codes=$(printf '%s\n' "${exec[@]:1}" | grep -o '%[a-zA-Z]' | tr '\n' ' ' || true)
[ "$codes" = "%f " ] || fail "Exec must pass exactly one %f, has: '${codes}'"

icon=$(desktop_key "$entry" Icon)
case $icon in */* | *.png | *.svg | '') fail "Icon must be a theme name, is '$icon'" ;; esac
compgen -G "$stage/share/icons/hicolor/*/apps/$icon.*" >/dev/null || fail "no installed icon is called '$icon'"

# The MIME type named here is the one the installed MIME package gives *.hlv.
rm -rf "$work" && mkdir -p "$work/mime" "$work/applications"
cp -r "$stage/share/mime/packages" "$work/mime/"
update-mime-database "$work/mime" >/dev/null 2>&1
hlv_type=$(awk -F: '$3 == "*.hlv" { print $2 }' "$work/mime/globs2")
[ -n "$hlv_type" ] || fail "the installed MIME package maps no type to *.hlv"
mimetypes=$(desktop_key "$entry" MimeType)
[[ ";$mimetypes" == *";$hlv_type;"* ]] || fail "MimeType '$mimetypes' lacks $hlv_type, the type of *.hlv"

cp "$entry" "$work/applications/"
update-desktop-database "$work/applications"
grep -qx "$hlv_type=$name;" "$work/applications/mimeinfo.cache" ||
  fail "update-desktop-database does not open $hlv_type with the entry"
echo "desktop entry ok: $name: ${exec[*]}, icon $icon, opens $hlv_type"
