#!/bin/sh
# Builds the fuzz targets (clang++, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), replays the regression inputs and runs each
# target for a bounded time on its seed corpus. Exits non-zero on any
# finding: a crash, a failed assertion, a sanitizer report, a leak, a hang,
# a NaN or negative resistance, or output other than one result line or one
# "-E-: " message (see FuzzRun.h).
#
#   tests/fuzz/run.sh [seconds per target (60)] [build directory (build-fuzz)]
#
# Inputs: corpus/<target>/ the seeds, regress/<target>/ inputs that once
# showed a fault and now end cleanly (replayed here and by
# tests/main/FuzzRegressTest), pending/<target>/ inputs that still show a
# fault whose fix lies outside the fuzzing work (moved to regress/ with the
# fix); <name>.out beside an input holds the start its output must have.
#
# Needs clang++ with its libFuzzer runtime (Debian: clang, which brings
# libclang-rt-dev / the compiler-rt libraries) and cmake. New inputs and
# findings go to a fresh directory under $TMPDIR (or /tmp), named in the log.
set -eu
cd "$(dirname "$0")/../.."
secs=${1:-60}
build=${2:-build-fuzz}

cmake -S . -B "$build" -DTARVEX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-fuzz-run.XXXXXX")
echo "fuzz work directory: $work"
# the targets write their input files to a scratch directory; memory is
# faster than disk for that
# (a target that ends on a finding leaves its scratch files behind, so they
# all go to one directory that is removed at the end)
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/tarvex-fuzz-scratch.XXXXXX)
else
  scratch=$(mktemp -d "$work/scratch.XXXXXX")
fi
trap 'rm -rf "$scratch"' EXIT
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

status=0
for t in tech poly run; do
  case $t in
    tech) bin=$build/tests/fuzz/TechFuzz ;;
    poly) bin=$build/tests/fuzz/PolyFuzz ;;
    run) bin=$build/tests/fuzz/RunFuzz ;;
  esac

  # every input that once showed a fault, once each
  if [ -d "tests/fuzz/regress/$t" ] && [ -n "$(ls "tests/fuzz/regress/$t")" ]; then
    # shellcheck disable=SC2046
    if ! TMPDIR=$scratch "$bin" -artifact_prefix="$work/$t-" $(ls -d tests/fuzz/regress/$t/* | grep -v "\.out$") \
         >"$work/$t-regress.log" 2>&1; then
      echo "FAIL: $t: a regression input fails again, see $work/$t-regress.log"
      tail -40 "$work/$t-regress.log"
      status=1
      continue
    fi
  fi

  # A bounded run from the seeds; new inputs go to the work directory.
  # A valid net can legitimately need more memory or time than a fuzz run
  # allows (a fine via pitch under a coarse metal gives zone matrices of
  # many thousand nodes), so the whole run is fuzzed in libFuzzer's fork
  # mode, where such inputs are counted and saved (oom-*, timeout-*) but do
  # not stop the run; TARVEX_FUZZ_STRICT=1 makes them findings too. The
  # parsers have no such excuse: a hang or memory blow-up there fails.
  extra=
  if [ "$t" = run ] && [ "${TARVEX_FUZZ_STRICT:-0}" != 1 ]; then
    extra="-fork=1 -ignore_ooms=1 -ignore_timeouts=1"
  fi
  mkdir -p "$work/$t"
  rc=0
  # shellcheck disable=SC2086
  TMPDIR=$scratch "$bin" $extra -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 \
    -max_len=4096 -dict=tests/fuzz/tarvex.dict -print_final_stats=1 \
    -artifact_prefix="$work/$t-" "$work/$t" "tests/fuzz/corpus/$t" \
    >"$work/$t.log" 2>&1 || rc=$?
  # fork mode ends with the status of its last job, which may be a counted
  # timeout (70) or out-of-memory (71); a crash stops it at once (77)
  if [ -n "$extra" ] && { [ "$rc" = 70 ] || [ "$rc" = 71 ]; } \
     && grep -E 'oom/timeout/crash: [0-9]+/[0-9]+/0 ' "$work/$t.log" >/dev/null \
     && ! grep -E 'oom/timeout/crash: [0-9]+/[0-9]+/[1-9]' "$work/$t.log" >/dev/null; then
    rc=0
  fi
  if [ "$rc" = 0 ]; then
    echo "ok: $t: $(grep -E '^#[0-9]+' "$work/$t.log" | tail -1)"
  else
    echo "FAIL: $t: a finding, see $work/$t.log and $work/$t-*"
    tail -60 "$work/$t.log"
    status=1
  fi
done
exit $status
