#!/bin/bash
# hlvctl's installed bash completion offers the commands, each command's
# options exactly as `hlvctl help COMMAND` lists them, the commands after
# "help", and preset files and folders (not other files) where a command takes
# a preset, and the settings after "set SENSOR".
# Usage: bash_completion.sh STAGE_DIR WORK_DIR
set -euo pipefail
# hlvctl's help is read as it is in English, whatever the desktop speaks.
export LC_ALL=C.UTF-8
unset LANGUAGE
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
stage=$1 work=$2
completion=$stage/share/bash-completion/completions/hlvctl
[ -f "$completion" ] || fail "$completion is missing"
hlvctl=$stage/bin/hlvctl
# shellcheck source=/dev/null
. "$completion"
[ "$(complete -p hlvctl)" = "complete -F _hlvctl hlvctl" ] || fail "the completion does not bind _hlvctl to hlvctl"

# What completing the last word of LINE offers, sorted, on one line.
offered() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _hlvctl
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
check() {
  local got
  got=$(offered "$1")
  [ "$got" = "$2" ] || fail "completing '$1' offers '$got', want '$2'"
}

rm -rf "$work" && mkdir -p "$work/presets/folder"
touch "$work/presets/"{evening.hlv,Morning.JSON,notes.txt}
cd "$work/presets"
while IFS='|' read -r line want; do
  check "$line" "$want"
done <<'CASES'
hlvctl sh|shape shapes show
hlvctl set Breath s|sensor-max sensor-min symmetry
hlvctl set Breath --p|--permanent
hlvctl help l|list load
hlvctl help show |
hlvctl list |
hlvctl load |Morning.JSON evening.hlv folder
hlvctl convert evening.hlv |Morning.JSON evening.hlv folder
hlvctl save e|evening.hlv
hlvctl load evening.hlv --p|--permanent
hlvctl frobnicate |
CASES

# The commands and options follow hlvctl's own help.
commands=$("$hlvctl" --help | sed -n '/^Commands:/,/^$/ s/^  \([a-z]\+\) .*/\1/p' | LC_ALL=C sort | tr '\n' ' ')
check "hlvctl " "$(printf '%s\n' $commands --help --version | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
for command in $commands; do
  [ "$command" = help ] && continue
  # Every command takes --help besides the options its help lists.
  options=$({ "$hlvctl" help "$command" | grep -oE '^  --[a-z]+' || true; echo --help; } |
    tr -d ' ' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  check "hlvctl $command --" "$options"
done
echo "bash completion ok: $(wc -w <<<"$commands") commands"
