#!/bin/bash
# scripts/run-with-emulator with a stand-in for the program: the program
# reaches a running emulator through the preloaded stand-in, its exit status
# is passed on, and no process or socket is left behind however the run ends.
#   run_with_emulator_test.sh SCRIPT BUILD_DIR
set -u
script=$1
build=$2
tmp=$(mktemp -d)
leftover_pids=()
cleanup() {
  for pid in "${leftover_pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

export HLV_BUILD_DIR=$build XDG_CACHE_HOME=$tmp/cache XDG_RUNTIME_DIR=$tmp/run
export HLV_PROGRAM=$tmp/program STANDIN_OUT=$tmp/seen
unset BREATH_EMULATOR_SOCKET HLV_EMULATOR_ARGS HLV_EMULATOR_STATE HLV_EMULATOR_TRANSCRIPT
mkdir -p "$tmp/run"

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what" >&2
  fi
}
# Waits up to 5 s for a command to succeed.
eventually() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }
no_socket_left() { [ -z "$(find "$tmp/run" -type s)" ]; }
seen() { grep -q "$1" "$STANDIN_OUT"; }
emulator_pid() { sed -n 's/^pid=//p' "$STANDIN_OUT"; }

# The stand-in program writes what it was given, asks the emulator for its
# pid through ctl, then exits with 3 or waits to be killed.
cat >"$tmp/program" <<'EOF'
#!/bin/bash
{
  echo "args=$*"
  echo "preload=$LD_PRELOAD"
  echo "socket=$BREATH_EMULATOR_SOCKET"
  env -u LD_PRELOAD "$HLV_BUILD_DIR/breath-emulator" ctl --socket "$BREATH_EMULATOR_SOCKET" ping
} >"$STANDIN_OUT.tmp" 2>&1
echo "program=$$" >>"$STANDIN_OUT.tmp"
mv "$STANDIN_OUT.tmp" "$STANDIN_OUT"
[ "$STANDIN_MODE" = exit ] && exit 3
exec sleep 300
EOF
chmod +x "$tmp/program"

# Starts the script in the background for the hang scenarios and waits until
# the stand-in has reported; sets script_pid, program_pid, emu_pid.
start_hanging() {
  rm -f "$STANDIN_OUT"
  STANDIN_MODE=hang env --default-signal=INT "$script" &
  script_pid=$!
  eventually test -s "$STANDIN_OUT" || { echo "FAIL: the stand-in did not start" >&2; exit 1; }
  program_pid=$(sed -n 's/^program=//p' "$STANDIN_OUT")
  emu_pid=$(emulator_pid)
  leftover_pids+=("$program_pid" "$emu_pid")
}

# 1. The program ends by itself: its status is passed on, the emulator stops.
rm -f "$STANDIN_OUT"
STANDIN_MODE=exit "$script" one "two words"
check "exit status passed on" [ $? -eq 3 ]
check "arguments passed on" seen "^args=one two words$"
check "stand-in preloaded" seen "^preload=$build/libbreath-hidapi.so"
check "emulator answered the program" seen "^pid=[0-9]"
check "state folder made" test -d "$tmp/cache/HLVMidiBreathCtrl"
check "emulator stopped after a normal end" eventually gone "$(emulator_pid)"
check "no socket after a normal end" no_socket_left

# 2. The program is killed: the script ends and takes the emulator with it.
start_hanging
kill -KILL "$program_pid"
wait "$script_pid"
check "killed program's status passed on" [ $? -eq 137 ]
check "emulator stopped after the program was killed" eventually gone "$emu_pid"
check "no socket after the program was killed" no_socket_left

# 3. The script gets SIGTERM or SIGINT: program and emulator stop too.
for signal in TERM INT; do
  expected=$([ "$signal" = TERM ] && echo 143 || echo 130)
  start_hanging
  kill -"$signal" "$script_pid"
  wait "$script_pid"
  status=$?
  check "script ends with $expected on SIG$signal, not $status" [ "$status" -eq "$expected" ]
  check "program stopped on SIG$signal" eventually gone "$program_pid"
  check "emulator stopped on SIG$signal" eventually gone "$emu_pid"
  check "no socket after SIG$signal" no_socket_left
done

# 4. The script is killed outright: the emulator sees its parent go.
start_hanging
kill -KILL "$script_pid"
wait "$script_pid" 2>/dev/null
check "emulator stops when the script is killed" eventually gone "$emu_pid"
check "no socket after the script was killed" no_socket_left
kill -KILL "$program_pid" 2>/dev/null

# 5. An emulator named by BREATH_EMULATOR_SOCKET is used and left running.
own_socket=$tmp/run/own.sock
env -u LD_PRELOAD "$build/breath-emulator" serve --socket "$own_socket" --product-id 21 2>/dev/null &
own_pid=$!
leftover_pids+=("$own_pid")
eventually "$build/breath-emulator" ctl --socket "$own_socket" ping >/dev/null 2>&1
rm -f "$STANDIN_OUT"
BREATH_EMULATOR_SOCKET=$own_socket STANDIN_MODE=exit "$script"
check "named emulator used" seen "^socket=$own_socket$"
check "named emulator left running" kill -0 "$own_pid"
kill -TERM "$own_pid"
wait "$own_pid"

# 6. No program: a clear message, nothing started.
HLV_PROGRAM=$tmp/missing "$script" 2>"$tmp/err"
check "missing program gives 127" [ $? -eq 127 ]
check "missing program is named" grep -q "no program at $tmp/missing" "$tmp/err"
check "no socket without a program" no_socket_left

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
