#!/bin/bash
# The installed manual pages format without a warning (as lintian checks
# them), `man` finds them by name under the prefix, hlvctl's page names every
# command and option hlvctl's own help lists, and the window's page names the
# udev rule that is installed.
# Usage: manual_pages.sh STAGE_DIR
set -euo pipefail
# hlvctl's help is read as it is in English, whatever the desktop speaks.
export LC_ALL=C.UTF-8
unset LANGUAGE
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"
stage=$1
need man man-db
pages=$stage/share/man

for program in HLVMidiBreathCtrl hlvctl; do
  page=$(MANPATH=$pages man -w "$program") || fail "man finds no page for $program under $pages"
  [ "$page" = "$pages/man1/$program.1.gz" ] || fail "man finds $page for $program"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program.1 formats with warnings: $warnings"
done

text() { MANPATH=$pages MANWIDTH=200 LC_ALL=C.UTF-8 man -P cat "$1" 2>/dev/null | col -b; }
hlvctl_page=$(text hlvctl)
commands=$("$stage/bin/hlvctl" --help | sed -n '/^Commands:/,/^$/ s/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || fail "hlvctl --help lists no command"
for command in $commands; do
  grep -qE "^ +hlvctl $command\b" <<<"$hlvctl_page" || fail "hlvctl.1 has no synopsis of '$command'"
  for option in $("$stage/bin/hlvctl" help "$command" | grep -oE '^  --[a-z]+' || true); do
    grep -qe "$option" <<<"$hlvctl_page" || fail "hlvctl.1 does not name $option of '$command'"
  done
done
grep -qe '--version' <<<"$hlvctl_page" || fail "hlvctl.1 does not name --version"

rule=$(cd "$stage/lib/udev/rules.d" && echo *.rules)
grep -qF "$rule" <<<"$(text HLVMidiBreathCtrl)" || fail "HLVMidiBreathCtrl.1 does not name the udev rule $rule"
echo "manual pages ok: hlvctl.1 covers $(wc -w <<<"$commands") commands; HLVMidiBreathCtrl.1 names $rule"
