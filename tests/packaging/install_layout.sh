#!/bin/bash
# `cmake --install` lays out exactly the listed files: the program runnable,
# the pictures and the udev rule unchanged, no template left unfilled.
# Usage: install_layout.sh BUILD_DIR STAGE_DIR PACKAGING_SOURCE_DIR
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
build=$1 stage=$2 src=$3

rm -rf "$stage" "$stage.log"
cmake --install "$build" --prefix "$stage" >"$stage.log" 2>&1 ||
  { cat "$stage.log" >&2; fail "cmake --install $build failed (are HLVMidiBreathCtrl and hlvctl built?)"; }

actual=$(cd "$stage" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
if ! diff -u <(expected_files) <(echo "$actual") >&2; then
  fail "installed files differ from installed-files.txt (- expected, + installed)"
fi

for prog in "$stage/bin/HLVMidiBreathCtrl" "$stage/bin/hlvctl"; do
  [ -x "$prog" ] || fail "$prog is not executable"
  [ "$(head -c4 "$prog" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "$prog is not an ELF program"
done
# The command line needs no display: it answers --help anywhere.
env -u DISPLAY -u WAYLAND_DISPLAY "$stage/bin/hlvctl" --help | grep -q '^Usage: hlvctl ' ||
  fail "the installed hlvctl does not answer --help"

# Each picture must land in the folder of its own size.
while read -r rel; do
  case $rel in
    share/icons/hicolor/scalable/apps/*) from=$src/icons/${rel##*/} ;;
    share/icons/*) from=$src/icons/${rel#share/icons/} ;;
    lib/udev/rules.d/*) from=$src/udev/${rel##*/} ;;
    *) continue ;;
  esac
  cmp -s "$from" "$stage/$rel" || fail "$rel is not a copy of $from"
done < <(expected_files)

for f in share/applications/hlvmidibreathctrl.desktop share/mime/packages/hlvmidibreathctrl-mime.xml; do
  if grep -n '@[A-Za-z_]*@' "$stage/$f" >&2; then fail "$f has an unfilled @VARIABLE@"; fi
done
echo "install layout ok: $(expected_files | wc -l) files"
