#!/bin/bash
# The catalogues against the texts the sources mark today: the template in
# po/ is current, every language of LINGUAS has a catalogue that translates
# every text (none missing, none fuzzy, none left over), and its
# translations keep each text's format directives, plural forms and menu
# accelerator, as msgfmt checks them.
# Usage: catalogues.sh SOURCE_DIR POTFILES WORK_DIR VERSION
set -euo pipefail
source_dir=$1 potfiles=$2 work=$3 version=$4
po=$source_dir/po
mkdir -p "$work"
rm -f "$work/sources.pot"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

bash "$po/extract-texts.sh" "$source_dir" "$potfiles" "$work/sources.pot" "$version"
# The same texts both ways round (the template's translations are all empty).
if ! msgcmp --use-untranslated "$po/hlvmidibreathctrl.pot" "$work/sources.pot" 2>"$work/template.log" ||
   ! msgcmp --use-untranslated "$work/sources.pot" "$po/hlvmidibreathctrl.pot" 2>>"$work/template.log"; then
  cat "$work/template.log" >&2
  fail "po/hlvmidibreathctrl.pot is not the template of today's sources: cmake --build build --target hlv_translations_update"
fi

mapfile -t languages < <(grep -E '^[a-zA-Z_]+$' "$po/LINGUAS")
[ ${#languages[@]} -gt 0 ] || fail "po/LINGUAS names no language"
for file in "$po"/*.po; do
  lang=$(basename "$file" .po)
  printf '%s\n' "${languages[@]}" | grep -qx "$lang" || fail "$lang.po is not in po/LINGUAS: it is neither built nor installed"
done
for lang in "${languages[@]}"; do
  file=$po/$lang.po
  if [ ! -f "$file" ]; then
    fail "po/LINGUAS names $lang, but there is no po/$lang.po"
    continue
  fi
  # Every text of the sources translated (fuzzy ones do not count) ...
  msgcmp "$file" "$work/sources.pot" 2>"$work/$lang-missing.log" ||
    { cat "$work/$lang-missing.log" >&2; fail "$lang.po does not translate every text"; }
  # ... and nothing translated that the sources no longer have.
  msgcmp --use-untranslated "$work/sources.pot" "$file" 2>"$work/$lang-extra.log" ||
    { cat "$work/$lang-extra.log" >&2; fail "$lang.po has texts the sources no longer have"; }
  untranslated=$(msgattrib --untranslated --no-obsolete "$file" | grep -c '^msgid' || true)
  fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$file" | grep -c '^msgid' || true)
  # msgattrib prints the header as one entry when there is anything else.
  [ "$untranslated" -le 1 ] && [ "$fuzzy" -le 1 ] ||
    fail "$lang.po: $((untranslated > 0 ? untranslated - 1 : 0)) untranslated, $((fuzzy > 0 ? fuzzy - 1 : 0)) fuzzy"
  msgfmt --check --check-accelerators='&' --output-file=/dev/null "$file" 2>"$work/$lang-check.log" ||
    { cat "$work/$lang-check.log" >&2; fail "msgfmt --check finds faults in $lang.po"; }
done

[ "$failures" -eq 0 ] || exit 1
echo "catalogues ok: ${languages[*]} complete against the sources' $(grep -c '^msgid ' "$work/sources.pot") texts"
