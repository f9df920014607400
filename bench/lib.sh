# Shared by the bench scripts: the binary, a scratch directory, one
# timed run and the median of several. Source it first: it sets root, bin (the first
# argument of the script, default build/tarvex, built if absent) and work
# (a scratch directory removed when the script ends).

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-$root/build/tarvex}"
if [ ! -x "$bin" ]; then
  cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j2 --target tarvex >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run TECH NET-FILE [OPTION]: runs tarvex with -g (the grid file lands
# beside NET-FILE) and prints "seconds peak-KiB result"
run() {
  local out
  if [ -x /usr/bin/time ]; then
    out=$( { /usr/bin/time -f "%e %M" "$bin" "$1" "$2" -g ${3:+"$3"} \
               > "$work/out"; } 2>&1 )
    echo "$out $(cat "$work/out")"
  else
    # bash timing; the peak from /proc while the run lives
    local start end peak=0 hwm pid
    start=$(date +%s.%N)
    "$bin" "$1" "$2" -g ${3:+"$3"} > "$work/out" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
      hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
      sleep 0.01
    done
    wait "$pid" || true
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc) $peak $(cat "$work/out")"
  fi
}

# run_median RUNS TECH NET-FILE: runs tarvex RUNS times (as run does) and
# prints "median-seconds largest-peak-KiB result"; a refused net (status 1,
# which time notes on a line of its own) prints its message as the result
run_median() {
  local n=$1 secs kib res times="" peak=0 k median
  for (( k = 0; k < n; k++ )); do
    read -r secs kib res < <(set +e; run "$2" "$3" | grep -v '^Command exited')
    times="$times $secs"
    (( kib > peak )) && peak=$kib
  done
  median=$(echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')
  echo "$median $peak $res"
}
