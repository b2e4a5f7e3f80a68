#!/bin/bash
# `dpkg -i` installs the package that deb_package.sh made on this very system
# (its dependencies, udev, man-db and the desktop's caches as they are), and
# `dpkg -r` takes it away again leaving nothing behind. The system is seen
# through a private copy-on-write layer (an overlay over / in a mount
# namespace of its own), so the machine itself is never changed, and the
# layer shows exactly what install and removal changed.
# After the install: `man hlvctl` shows hlvctl's page, the programs run (and
# find their catalogues: hlvctl speaks German under LANG=de_DE.UTF-8), and
# dpkg's triggers have registered the preset type and the menu entry for it.
# Needs root (mounts and chroot); without it the test is skipped (exit 77).
# Usage: deb_install.sh PACKAGE_WORK_DIR WORK_DIR
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
package_work=$1 work=$2

if [ "${1:-}" = --inside ]; then
  inside=1
  work=$2
else
  inside=0
fi

if [ $inside = 0 ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIPPED: installing the package into an overlay of / needs root"; exit 77; }
  need unshare util-linux
  need dpkg-deb dpkg
  debs=("$package_work"/out/*.deb)
  [ -f "${debs[0]}" ] || fail "no package in $package_work/out (the test packaging_deb makes it)"
  rm -rf "$work" && mkdir -p "$work"/{upper,scratch,root}
  cp "${debs[0]}" "$work/package.deb"
  # The mounts live and die with the namespace: nothing outlives the test.
  exec unshare --mount --propagation private --fork -- bash "$0" --inside "$work"
fi

root=$work/root
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/scratch" "$root" ||
  fail "cannot mount an overlay of / (does the kernel have overlayfs?)"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
# Scratch space of the programs that run inside: not part of what is compared.
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
cp "$work/package.deb" "$root/tmp/"

# Inside the layer, with an environment of its own (no display, no build).
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 HOME=/root "$@"; }
package=$(dpkg-deb -f "$work/package.deb" Package)

# The caches that dpkg's triggers rebuild may be stale on this machine: they
# are rebuilt first, and the result is what removal must come back to.
for refresh in "gtk-update-icon-cache --force --quiet /usr/share/icons/hicolor" \
               "update-mime-database /usr/share/mime" "update-desktop-database -q /usr/share/applications"; do
  read -r -a command <<<"$refresh"
  if [ -x "$root/usr/bin/${command[0]}" ] || [ -x "$root/usr/sbin/${command[0]}" ]; then in_root "${command[@]}"; fi
done
cp -a "$work/upper" "$work/before"

in_root dpkg -i /tmp/package.deb >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "dpkg -i failed (are the dependencies installed? apt-get install ./package.deb)"; }

page=$(in_root sh -c 'MANWIDTH=200 man -P cat hlvctl 2>&1 | col -b') || fail "man hlvctl failed: $page"
grep -qE '^ *hlvctl +- +set up a Halvane USB MIDI breath controller from the command line' <<<"$page" ||
  fail "man hlvctl does not show hlvctl's page: $(head -n5 <<<"$page")"
in_root man -w HLVMidiBreathCtrl >/dev/null || fail "man finds no page for HLVMidiBreathCtrl"
in_root hlvctl --version | grep -qx "hlvctl $(dpkg-deb -f "$work/package.deb" Version | sed 's/-[^-]*$//')" ||
  fail "the installed hlvctl does not print the package's version"
# The catalogues are found where the package puts them.
help=$(in_root env -u LC_ALL LANG=de_DE.UTF-8 hlvctl --help)
grep -q '^Aufruf: hlvctl BEFEHL' <<<"$help" ||
  fail "the installed hlvctl does not speak German under LANG=de_DE.UTF-8"
# The triggers of shared-mime-info and desktop-file-utils took the package in.
if [ -x "$root/usr/bin/update-mime-database" ]; then
  grep -q ':\*\.hlv$' "$root/usr/share/mime/globs2" || fail "after the install the MIME database has no *.hlv"
fi
if [ -x "$root/usr/bin/update-desktop-database" ]; then
  grep -q '^application/x-halvane-preset=.*\.desktop;' "$root/usr/share/applications/mimeinfo.cache" ||
    fail "after the install no menu entry opens presets"
fi

in_root dpkg -r "$package" >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r failed"; }
status=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
[ -z "$status" ] || [[ $status == "un "* ]] || [[ $status == "pn "* ]] ||
  fail "after dpkg -r the package is still '$status' (left configuration files behind?)"

# What the layer holds now, beside what it held before the install, is what
# install and removal changed. dpkg's own records and log, and man-db's
# index, change by design; caches rebuilt by triggers must have come back to
# what they were.
changed=()
while IFS= read -r -d '' entry; do
  rel=${entry#"$work/upper/"}
  case $rel in
    var/lib/dpkg/* | var/log/dpkg.log | var/log/apt/* | var/cache/man | var/cache/man/*) continue ;;
  esac
  was=/$rel
  if [ -e "$work/before/$rel" ] || [ -L "$work/before/$rel" ]; then was=$work/before/$rel; fi
  if [ -c "$entry" ]; then
    [ -c "$was" ] || changed+=("removed: /$rel")
  elif [ -d "$entry" ] && [ ! -L "$entry" ]; then
    [ -d "$was" ] || changed+=("new folder: /$rel")
  elif [ ! -e "$was" ] && [ ! -L "$was" ]; then
    changed+=("new: /$rel")
  elif ! cmp -s "$entry" "$was"; then
    changed+=("changed: /$rel")
  fi
done < <(find "$work/upper" -mindepth 1 -print0)
if [ ${#changed[@]} -gt 0 ]; then
  printf '%s\n' "${changed[@]}" >&2
  fail "dpkg -i then dpkg -r left the system changed"
fi
grep -q "^$package" <(in_root dpkg-query -W -f='${Package}\n' 2>/dev/null) &&
  fail "dpkg still lists $package"
echo "install and removal ok: man hlvctl worked, triggers took the preset type, nothing left behind"
