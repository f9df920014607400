#!/usr/bin/env bash
# Nets too large for the machine, run without an address-space limit
# (ulimit -v unlimited): each should end with the out-of-memory line and
# status 1 under the limit tarvex takes itself (three quarters of the
# machine's memory), its peak resident size staying below nine tenths of
# the machine's memory, instead of growing until the kernel kills it.
#
#   bench/memory.sh [tarvex-binary] [square|long|all]
#
# square: two ports 1.25 units apart on a 3000 x 3000 square, which force a
#         grid pitch of 1;
# long:   a wire 2^30 - 1 units long and 100 wide.
# Each run takes most of the machine's memory and minutes of time: run the
# nets one at a time, on a machine nothing else needs meanwhile. Prints per
# net: status, the line printed, peak resident KiB, seconds, the limit the
# process ran under, and whether the peak stayed below nine tenths of the
# physical memory.
#
# Seen on a machine of 24682132 KiB (no group limit; limit 18955877376
# bytes): square ended with the line and status 1 after 1572 s at a peak of
# 18498944 KiB, long after 73 s at 18497360 KiB; both below nine tenths
# (22213918 KiB).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
which="${2:-all}"

cp "$root/examples/tech.txt" "$work/tech.txt"
printf '%s\n' 'M1 (0,0)(3000,0)(3000,3000)(0,3000)' \
  'PORT M1 (0,0)(1000,1001)' 'PORT M1 (500,503)(500,3000)' > "$work/square.txt"
printf '%s\n' 'M1 (0,0)(1073741823,0)(1073741823,100)(0,100)' \
  'PORT M1 (0,0)(0,100)' 'PORT M1 (1073741823,0)(1073741823,100)' > "$work/long.txt"

total_kib=$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)
echo "physical memory: $total_kib KiB; nine tenths: $(( total_kib * 9 / 10 )) KiB"

# run_net NAME: one run without an address-space limit; the peak resident
# size from /usr/bin/time when there is one, else polled from /proc while
# the run lives, as is the address-space limit the run set itself
run_net() {
  local name=$1 pid tpid peak=0 hwm limit="" start end status timed=""
  [ -x /usr/bin/time ] && timed="/usr/bin/time -o $work/$name.time -f %M"
  start=$(date +%s.%N)
  ( ulimit -v unlimited && exec $timed "$bin" "$work/tech.txt" "$work/$name.txt" ) \
    > "$work/$name.out" 2> "$work/$name.err" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    tpid=$pid
    if [ -n "$timed" ]; then
      tpid=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null | awk '{print $1}')
    fi
    if [ -n "$tpid" ]; then
      hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$tpid/status" 2>/dev/null)
      [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
      if [ -z "$limit" ]; then
        limit=$(awk '/^Max address space/ {print $4}' "/proc/$tpid/limits" 2>/dev/null)
      fi
    fi
    sleep 0.2
  done
  wait "$pid"
  status=$?
  end=$(date +%s.%N)
  if [ -n "$timed" ]; then
    peak=$(tail -n 1 "$work/$name.time")
  fi
  echo "$name: status $status; printed: $(cat "$work/$name.out")"
  sed "s/^/$name: stderr: /" "$work/$name.err"
  echo "$name: peak resident $peak KiB; $(echo "$end - $start" | bc) s;" \
       "address-space limit ${limit:-unknown} bytes;" \
       "below nine tenths: $([ "$peak" -lt $(( total_kib * 9 / 10 )) ] && echo yes || echo NO)"
}

case "$which" in
  square) run_net square ;;
  long) run_net long ;;
  *) run_net square; run_net long ;;
esac
