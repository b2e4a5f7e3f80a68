#!/bin/bash
# `cmake --install` lays out exactly the listed files: the programs runnable,
# the pictures rendered at the size of their folder, the drawings and the udev
# rule unchanged, no template left unfilled.
# Usage: install_layout.sh BUILD_DIR STAGE_DIR PACKAGING_SOURCE_DIR VERSION
set -euo pipefail
# The programs' answers are read as they are in English, whatever the desktop
# speaks.
export LC_ALL=C.UTF-8
unset LANGUAGE
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
build=$1 stage=$2 src=$3 version=$4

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

# Each picture lies in the folder of its own size; the drawings and the udev
# rule are the source tree's.
while read -r rel; do
  case $rel in
    share/icons/hicolor/scalable/*) cmp -s "$src/icons/${rel##*/}" "$stage/$rel" || fail "$rel is not a copy of its drawing" ;;
    share/icons/hicolor/*.png)
      folder=${rel#share/icons/hicolor/}
      size=${folder%%/*}
      [[ $(file -b "$stage/$rel") == "PNG image data, ${size/x/ x }, 8-bit/color RGBA, non-interlaced" ]] ||
        fail "$rel is not a ${size} picture with transparency: $(file -b "$stage/$rel")" ;;
    lib/udev/rules.d/*) cmp -s "$src/udev/${rel##*/}" "$stage/$rel" || fail "$rel is not a copy of the udev rule" ;;
  esac
done < <(expected_files)

while read -r rel; do
  case $rel in
    share/applications/* | share/metainfo/* | share/mime/packages/* | *.html) text=$(cat "$stage/$rel") ;;
    share/man/*) text=$(zcat "$stage/$rel") ;;
    *) continue ;;
  esac
  if grep -n '@[A-Za-z_]*@' <<<"$text" >&2; then fail "$rel has an unfilled @VARIABLE@"; fi
done < <(expected_files)

# The guide shows each of its pictures, and each is a picture.
guide=share/hlvmidibreathctrl/guide
shown=$(grep -o '<img src="[^"]*"' "$stage/$guide/index.html" | sed 's/^<img src="//; s/"$//' | LC_ALL=C sort)
pictures=$(expected_files | sed -n "s|^$guide/\(.*\.png\)$|\1|p" | LC_ALL=C sort)
[ -n "$pictures" ] || fail "the guide has no pictures"
[ "$shown" = "$pictures" ] || fail "the guide shows $(echo $shown), its folder holds $(echo $pictures)"
for picture in $pictures; do
  [[ $(file -b "$stage/$guide/$picture") == "PNG image data, "* ]] || fail "$guide/$picture is no PNG picture"
done
grep -q "version $version " "$stage/$guide/index.html" || fail "the guide does not name version $version"

# The version is CMake's, wherever it is shown.
[ "$("$stage/bin/hlvctl" --version)" = "hlvctl $version" ] ||
  fail "hlvctl --version says '$("$stage/bin/hlvctl" --version)', the project is $version"
echo "install layout ok: $(expected_files | wc -l) files"
