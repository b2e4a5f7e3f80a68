#!/bin/bash
# scripts/install-packages with stand-ins for dpkg-query, apt-get, sudo and
# id: apt is asked only for what is missing, and only when something is
# (or --update says so), through sudo unless run as root; a failed install
# is a failure.
#   install_packages.sh SCRIPT
set -u
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"

# dpkg-query knows the packages in $INSTALLED; apt-get and sudo write what
# they were asked to $tmp/calls; apt-get install fails when $APT_FAILS is set.
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/bin/bash
package=${!#}
for p in $INSTALLED; do [ "$p" = "$package" ] && { echo -n "install ok installed"; exit 0; }; done
exit 1
STUB
cat >"$tmp/bin/apt-get" <<STUB
#!/bin/bash
echo "apt-get \$* DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}" >>"$tmp/calls"
[ "\$1" = install ] && [ -n "\${APT_FAILS:-}" ] && exit 100
exit 0
STUB
cat >"$tmp/bin/sudo" <<STUB
#!/bin/bash
echo "sudo" >>"$tmp/calls"
exec "\$@"
STUB
cat >"$tmp/bin/id" <<'STUB'
#!/bin/bash
echo "$USER_ID"
STUB
chmod +x "$tmp/bin"/*

failed=0
# case DESCRIPTION USER_ID INSTALLED APT_FAILS EXPECTED_STATUS EXPECTED_CALLS ARGS...
case_() {
  local what=$1 uid=$2 installed=$3 apt_fails=$4 want_status=$5 want_calls=$6
  shift 6
  : >"$tmp/calls"
  PATH="$tmp/bin:$PATH" USER_ID=$uid INSTALLED=$installed APT_FAILS=$apt_fails \
    bash "$script" "$@" >"$tmp/out" 2>&1
  local status=$?
  local calls
  calls=$(cat "$tmp/calls")
  if [ "$status" != "$want_status" ] || [ "$calls" != "$want_calls" ]; then
    failed=$((failed + 1))
    printf 'FAIL: %s\n  status %s, wanted %s\n  calls:\n%s\n  wanted:\n%s\n  output:\n%s\n' \
      "$what" "$status" "$want_status" "$calls" "$want_calls" "$(cat "$tmp/out")" >&2
  fi
}

update="apt-get update -qq DEBIAN_FRONTEND=noninteractive"
install() { echo "apt-get install -y -qq --no-install-recommends $* DEBIAN_FRONTEND=noninteractive"; }

case_ "all installed: apt is not asked" 0 "cmake git" "" 0 "" cmake git
case_ "the missing ones only, after an update" 0 "git" "" 0 "$update
$(install cmake zip)" cmake git zip
case_ "--update refreshes the lists with nothing missing" 0 "cmake" "" 0 "$update" --update cmake
case_ "a user goes through sudo" 1000 "" "" 0 "sudo
$update
sudo
$(install cmake)" cmake
case_ "a user with everything installed needs no sudo" 1000 "cmake" "" 0 "" cmake
case_ "a failed install fails" 0 "" yes 100 "$update
$(install cmake)" cmake

if [ "$failed" -gt 0 ]; then
  echo "$failed case(s) failed" >&2
  exit 1
fi
echo "all cases passed"
