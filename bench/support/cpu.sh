# Sourced by the benchmark scripts. cpu_reading PID prints the nanoseconds on
# a CPU of all threads of process PID (the scheduler's run time: a clock tick
# of 10 ms is too coarse for the floors), then the list of those threads. A
# thread that ends takes all of its time out of the sum, so the difference of
# two readings holds only when every thread of the first is still there at
# the second: threads_kept LIST1 LIST2 says so (a round where one ended is
# left out).
cpu_reading() {
  local sum=0 tids=, task ns
  for task in /proc/"$1"/task/*; do
    read -r ns _ <"$task/schedstat" 2>/dev/null || continue
    sum=$((sum + ns))
    tids+="${task##*/},"
  done
  echo "$sum $tids"
}
threads_kept() {
  local tid
  for tid in ${1//,/ }; do
    [[ $2 == *",$tid,"* ]] || return 1
  done
}
