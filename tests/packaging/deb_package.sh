#!/bin/bash
# cpack -G DEB makes a package of the right name and version, with the
# control fields a Debian system needs, the library dependencies, an
# executable postinst, and exactly the files of a `cmake --install` under /usr.
# The package is built into WORK_DIR from the already built tree: plain
# `cpack` would first run the build of every target, which a test must not do
# while other tests run those targets.
# Usage: deb_package.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
build=$1 work=$2 version=$3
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

arch=$(dpkg --print-architecture)
deb=$work/out/hlvmidibreathctrl_${version}_$arch.deb
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no package $deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
for kv in Package=hlvmidibreathctrl "Version=$version" "Architecture=$arch" Section=sound Priority=optional; do
  got=$(field "${kv%%=*}")
  [ "$got" = "${kv#*=}" ] || fail "${kv%%=*} is '$got', want '${kv#*=}'"
done
for f in Maintainer Description; do [ -n "$(field $f)" ] || fail "$f is empty"; done
depends=$(field Depends)
depended=$(tr ',|' '\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g')
for lib in libwxgtk3.2-1 libhidapi-hidraw0; do
  grep -qxF "$lib" <<<"$depended" || fail "Depends lacks $lib: $depends"
done

# Regular files only; directories are whatever holds them.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
if ! diff -u <(expected_files) <(echo "$listed") >&2; then
  fail "package files differ from installed-files.txt under /usr (- expected, + packaged)"
fi

dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "postinst is missing or not executable"
sh -n "$work/control/postinst" || fail "postinst is not valid sh"
echo "deb ok: ${deb##*/}; Depends: $depends"
