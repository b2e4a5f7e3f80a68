# Sourced by the benchmark scripts: start_private_xvfb DIR [SCALE] starts an
# Xvfb of its own and exports DISPLAY; its process id is in $xserver. The
# screen is 1600 x 1200 in the toolkit's pixels at the desktop scale SCALE
# (default 1), so that a window never has to shrink to fit a scaled screen.
# Xvfb picks a free display number itself (-displayfd), so that parallel
# servers never race for one, and it must not reset when its last client goes
# (-noreset): during a reset it refuses new clients, and the next program
# started in turn would find no display. A server that does not answer within
# 30 s is started afresh, three times in all, before the script gives up with
# a message.
start_private_xvfb() {
  local dir=$1 scale=${2:-1} attempt
  for attempt in 1 2 3; do
    : >"$dir/display"
    Xvfb -displayfd 3 -screen 0 "$((1600 * scale))x$((1200 * scale))x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
    xserver=$!
    local waited=0
    while [ "$waited" -lt 600 ]; do
      if [ -s "$dir/display" ] && DISPLAY=":$(head -n1 "$dir/display")" xwininfo -root >/dev/null 2>&1; then
        export DISPLAY=":$(head -n1 "$dir/display")"
        return 0
      fi
      kill -0 "$xserver" 2>/dev/null || break
      sleep 0.05
      waited=$((waited + 1))
    done
    echo "$(basename "$0"): Xvfb gave no display (attempt $attempt of 3):" >&2
    tail -n 3 "$dir/xvfb.log" >&2
    kill "$xserver" 2>/dev/null || true
    wait "$xserver" 2>/dev/null || true
  done
  echo "$(basename "$0"): no X display; giving up" >&2
  return 1
}
