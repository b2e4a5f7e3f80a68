#!/bin/bash
# The udev rule gives the logged-in user the hidraw nodes of exactly the
# controllers the program talks to, and is the file the program's
# permission message tells the user to install.
# Usage: udev_rule.sh RULE_FILE SOURCE_ROOT
set -euo pipefail
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
rule=$1 root=$2
[ -f "$rule" ] || fail "$rule is missing"
name=${rule##*/}

# udev reads only *.rules; uaccess is applied by 73-seat-late.rules, so the
# tag has to be set by a file that sorts before it.
[[ $name =~ ^([0-9][0-9])-.+\.rules$ ]] || fail "$name is not named NN-something.rules"
((10#${BASH_REMATCH[1]} < 73)) || fail "$name sorts after 73-seat-late.rules"

# Each rule line as its list of KEY OP VALUE items; udev compares by fnmatch,
# which bash's [[ == ]] pattern match follows for *, ? and [...].
grants=()
while IFS= read -r line; do
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  [[ $line == *\\ ]] && fail "keep each rule on one line: $line"
  subsystem='' vendor='' product='' uaccess=0
  IFS=',' read -r -a items <<<"$line"
  for item in "${items[@]}"; do
    item=$(sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$item")
    [[ $item =~ ^([A-Z]+(\{[A-Za-z_]+\})?)(==|!=|\+=|-=|:=|=)\"([^\"]*)\"$ ]] ||
      fail "not a udev item: '$item' in: $line"
    key=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} value=${BASH_REMATCH[4]}
    case $key in
      SUBSYSTEM | SUBSYSTEMS | KERNEL | KERNELS | ATTRS\{*\} | ATTR\{*\} | ACTION | DRIVERS)
        [[ $op == "==" || $op == "!=" ]] || fail "$key needs == or != to match, has $op in: $line" ;;
    esac
    case $key$op in
      SUBSYSTEM==) subsystem=$value ;;
      'ATTRS{idVendor}==') vendor=$value ;;
      'ATTRS{idProduct}==') product=$value ;;
      TAG+=) [ "$value" = uaccess ] && uaccess=1 ;;
      TAG=) fail "TAG= drops the tags other rules set; use TAG+=: $line" ;;
      MODE=) [[ $value =~ [2367]$ ]] && fail "MODE=$value opens the controller to every user: $line" ;;
    esac
  done
  [ "$subsystem" = hidraw ] || fail "rule does not match SUBSYSTEM==\"hidraw\": $line"
  [ "$uaccess" = 1 ] || fail "rule does not add TAG+=\"uaccess\": $line"
  if [ -z "$vendor" ] || [ -z "$product" ]; then
    fail "rule must match both idVendor and idProduct: $line"
  fi
  grants+=("$vendor $product")
done <"$rule"
[ "${#grants[@]}" -gt 0 ] || fail "$name holds no rule"

granted() {
  local g
  for g in "${grants[@]}"; do
    # shellcheck disable=SC2053 # the rule's value is the pattern
    [[ $1 == ${g% *} && $2 == ${g#* } ]] && return 0
  done
  return 1
}

# sysfs prints USB ids as four lower-case hex digits.
fails=0
while read -r vendor product want why; do
  if granted "$vendor" "$product"; then got=yes; else got=no; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: $vendor:$product ($why): granted=$got, want $want" >&2
    fails=1
  fi
done <<'CASES'
2b06 0015 yes first product
2b06 0016 yes second product
2b06 0017 yes third product
2b06 0018 yes last product
2b06 0014 no  just below the range
2b06 0019 no  just above the range
2b06 0115 no  longer id that ends like one
04d8 f760 no  the other maker's legacy id
1b06 0015 no  another vendor
CASES
[ "$fails" = 0 ] || fail "the rule grants the wrong devices"

# The program's permission message names the rule file to copy.
mentioned=$(grep -rhoE '[0-9]{2}-[A-Za-z0-9_.-]+\.rules' "$root" \
  --include='*.cpp' --include='*.h' --exclude-dir='build*' --exclude-dir=tests | sort -u || true)
for m in $mentioned; do
  [ "$m" = "$name" ] || fail "the program names the udev rule $m, but the rule is $name"
done
echo "udev rule ok: ${#grants[@]} lines; program mentions: ${mentioned:-none}"
