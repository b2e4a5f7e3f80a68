#!/bin/bash
# A program's resources, read back from the file that ships: the icon group
# "HLV" comes first (Explorer and the Start menu show the first one) and holds
# every size, and the version information names the program and its version.
# For the window (--window) also: the preset file icon, resource 2, at every
# size, the manifest that asks for per-monitor DPI awareness, and the
# catalogue of each language named after --window, as the toolkit's resource
# loader looks for it (type MOFILE, name DOMAIN_LANG).
#   resources.sh WINDRES PROGRAM.exe VERSION [--window [LANG...]]
set -u
windres=$1 program=$2 version=$3 window=${4:-}
languages=("${@:5}")
name=${program##*/}
text=$("$windres" -i "$program" -J coff -O rc) || { echo "cannot read the resources of $program"; exit 1; }
fail=0
check() { if ! grep -q -- "$2" <<<"$text"; then echo "FAIL: $name: $1"; fail=1; fi; }

first_group=$(grep -m1 -E '^[^ ]+ 14 ' <<<"$text" | cut -d' ' -f1)
[ "$first_group" = '"HLV"' ] || { echo "FAIL: $name: the first icon group is $first_group, not \"HLV\""; fail=1; }
# A group's directory lists one picture per size: 16, 24, 32, 48, 64, 128
# and 256 pixels (written as 0).
check_group() {
  local group
  group=$(awk -v start="^$1 14 " '$0 ~ start {on=1; next} on && /^END/{exit} on' <<<"$text")
  grep -q 'Has 7 elements' <<<"$group" || { echo "FAIL: $name: the icon group $1 does not hold 7 pictures"; fail=1; }
  for size in '\\020' '\\030' '\\040' '\\060' '\\100' '\\200' '\\000'; do
    grep -q "\"$size$size" <<<"$group" || { echo "FAIL: $name: no picture of size $size in the icon group $1"; fail=1; }
  done
}
check_group '"HLV"'
check "file version" "VALUE \"FileVersion\", \"$version\""
check "product name" 'VALUE "ProductName", "Halvane MIDI Breath Controller"'
check "original file name" "VALUE \"OriginalFilename\", \"$name\""
if [ "$window" = --window ]; then
  check_group 2
  check "manifest with DPI awareness" 'PerMonitorV2\|dpiAware'
  for lang in "${languages[@]}"; do
    check "the $lang catalogue" "^\"HLVMIDIBREATHCTRL_${lang^^}\" \"MOFILE\""
  done
fi
[ $fail -eq 0 ] && echo "resources of $name: 1 passed, 0 failed" || echo "resources of $name: 0 passed, 1 failed"
exit $fail
