#!/bin/bash
# The program's compiled resources: the icon group "HLV" comes first (Explorer
# and the Start menu show the first one) and holds every size, the version
# information names the program and its version, and the manifest asks for
# per-monitor DPI awareness.
#   resources.sh WINDRES RESOURCE_OBJECT VERSION
set -u
windres=$1 object=$2 version=$3
text=$("$windres" -i "$object" -J coff -O rc) || { echo "cannot read $object"; exit 1; }
fail=0
check() { if ! grep -q -- "$2" <<<"$text"; then echo "FAIL: $1"; fail=1; fi; }

first_group=$(grep -m1 -E '^[^ ]+ 14 ' <<<"$text" | cut -d' ' -f1)
[ "$first_group" = '"HLV"' ] || { echo "FAIL: the first icon group is $first_group, not \"HLV\""; fail=1; }
# The group's directory lists one picture per size: 16, 24, 32, 48, 64, 128
# and 256 pixels (written as 0).
group=$(awk '/^"HLV" 14 /{on=1; next} on && /^END/{exit} on' <<<"$text")
grep -q 'Has 7 elements' <<<"$group" || { echo "FAIL: the group \"HLV\" does not hold 7 pictures"; fail=1; }
for size in '\\020' '\\030' '\\040' '\\060' '\\100' '\\200' '\\000'; do
  grep -q "\"$size$size" <<<"$group" || { echo "FAIL: no picture of size $size in \"HLV\""; fail=1; }
done
check "file version" "VALUE \"FileVersion\", \"$version\""
check "product name" 'VALUE "ProductName", "Halvane MIDI Breath Controller"'
check "original file name" 'VALUE "OriginalFilename", "HLVMidiBreathCtrl.exe"'
check "manifest with DPI awareness" 'PerMonitorV2\|dpiAware'
[ $fail -eq 0 ] && echo "resources: 1 passed, 0 failed" || echo "resources: 0 passed, 1 failed"
exit $fail
