#!/bin/bash
# cpack -G DEB makes a package of the right name and version (the project's,
# with the revision of the newest changelog entry), with the control fields a
# Debian system needs, the library dependencies (GTK and ATK among them, which
# the window calls), an executable postinst, exactly the files of a
# `cmake --install` under /usr, and the licence: a machine-readable copyright
# file with LICENSE's text, and the notices of the code compiled in.
# The package is built into WORK_DIR from the already built tree: plain
# `cpack` would first run the build of every target, which a test must not do
# while other tests run those targets.
# Usage: deb_package.sh BUILD_DIR WORK_DIR VERSION SOURCE_DIR
# Leaves the package in WORK_DIR/out for the tests that lint and install it.
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
build=$1 work=$2 version=$3 source=$4
need cpack cmake
need dpkg-deb dpkg
[ -f "$build/CPackConfig.cmake" ] || fail "$build/CPackConfig.cmake is missing (configure the build first)"

rm -rf "$work" && mkdir -p "$work"
cat >"$work/install.cmake" <<CMAKE
# What cpack's project install does, from the tree as it is.
set(CMAKE_INSTALL_PREFIX "\${CPACK_PACKAGING_INSTALL_PREFIX}")
if(CPACK_STRIP_FILES)
  set(CMAKE_INSTALL_DO_STRIP 1)
endif()
include("$build/cmake_install.cmake")
CMAKE
cat >"$work/config.cmake" <<CMAKE
include("$build/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALL_SCRIPTS "$work/install.cmake")
CMAKE
(cd "$work" && cpack --config config.cmake -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }

# The version: the project's, and the revision the changelog gives it.
changelog_version=$(dpkg-parsechangelog -l "$source/packaging/debian/changelog" -S Version)
[ "${changelog_version%-*}" = "$version" ] ||
  fail "the newest entry of packaging/debian/changelog is $changelog_version, the project is $version: add an entry"
arch=$(dpkg --print-architecture)
deb=$work/out/hlvmidibreathctrl_${changelog_version}_$arch.deb
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no package $deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
for kv in Package=hlvmidibreathctrl "Version=$changelog_version" "Architecture=$arch" Section=sound Priority=optional; do
  got=$(field "${kv%%=*}")
  [ "$got" = "${kv#*=}" ] || fail "${kv%%=*} is '$got', want '${kv#*=}'"
done
for f in Maintainer Description; do [ -n "$(field $f)" ] || fail "$f is empty"; done
depends=$(field Depends)
depended=$(tr ',|' '\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g')
for lib in libwxgtk3.2-1 libhidapi-hidraw0 libgtk-3-0 libatk1.0-0; do
  grep -qxF "$lib" <<<"$depended" || fail "Depends lacks $lib: $depends"
done

# Regular files only; directories are whatever holds them.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
if ! diff -u <(expected_files) <(echo "$listed") >&2; then
  fail "package files differ from installed-files.txt under /usr (- expected, + packaged)"
fi

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/hlvmidibreathctrl
[ "$(zcat "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version)" = "$changelog_version" ] ||
  fail "the packaged changelog.Debian.gz is not the changelog of $changelog_version"
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
# The licence paragraph holds LICENSE's text, word for word.
words() { tr -s ' \n' '\n\n' | grep -vx '\.' | grep -v '^$'; }
licence=$(awk -v RS= '/^License: Expat\n/ { sub(/^[^\n]*\n/, ""); print; exit }' "$doc/copyright" | words)
from_license=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | words)
[ -n "$licence" ] && [ "$licence" = "$from_license" ] || fail "copyright's Expat licence is not LICENSE's text"
[[ $(cat "$doc/THIRD-PARTY-NOTICES") == *"$(cat /usr/share/doc/nlohmann-json3-dev/copyright)"* ]] ||
  fail "THIRD-PARTY-NOTICES lacks the copyright file of nlohmann-json, which is compiled in"

dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "postinst is missing or not executable"
sh -n "$work/control/postinst" || fail "postinst is not valid sh"
echo "deb ok: ${deb##*/}; Depends: $depends"
