#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the fuzz preset) and runs each of
# them for a bounded time; exits non-zero on the first finding.
#
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [build options...]
#   FUZZ_PARALLEL=2 bash scripts/fuzz.sh 600 -j3   # a longer run, two targets at once
#   FUZZ_PRESET=asan bash scripts/fuzz.sh 30       # the targets of the sanitizer test build
#
# The fuzz preset builds the targets alone (no screens, no tests); the asan
# preset builds them beside the whole test suite, so that one instrumented
# build serves both (scripts/sanitize.sh asan).
# Each target starts from its seed corpus (fuzz/corpus/<target>/, never
# written to) and keeps what it finds in build/<preset>/corpus/<target>/, so that
# later runs go on from there. A finding's input is saved as
# build/<preset>/findings/<target>-crash-..., to be replayed with
#   build/<preset>/fuzz/fuzz_<target> build/<preset>/findings/<target>-crash-...
# and then kept as a regression test in the normal test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${1:-300}"
shift || true
PARALLEL="${FUZZ_PARALLEL:-1}"
TARGETS=(records date import_files lan_server)

bash scripts/install-deps.sh
bash scripts/install-clang.sh

PRESET="${FUZZ_PRESET:-fuzz}"
bash scripts/build.sh "$PRESET" --target fuzz_targets "$@"

BUILD="build/$PRESET"
mkdir -p "$BUILD/logs" "$BUILD/findings"
# Leaks are not findings of a reader run; sanitizer reports end the run.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local t="$1"
  mkdir -p "$BUILD/corpus/$t"
  "$BUILD/fuzz/fuzz_$t" "$BUILD/corpus/$t" "fuzz/corpus/$t" \
    -dict="fuzz/$t.dict" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$BUILD/findings/$t-" >"$BUILD/logs/$t.log" 2>&1
}

report() {
  local t="$1" rc="$2"
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$BUILD/logs/$t.log" | grep -o '[0-9]*$' || true)
  if [[ "$rc" -eq 0 ]]; then
    echo "fuzz: $t: no finding in ${SECONDS_PER_TARGET} s, ${execs:-?} executions"
  else
    echo "fuzz: $t: FINDING (exit $rc); log $BUILD/logs/$t.log:"
    tail -n 60 "$BUILD/logs/$t.log"
  fi
}

status=0
pending=("${TARGETS[@]}")
while ((${#pending[@]} > 0)); do
  batch=("${pending[@]:0:$PARALLEL}")
  pending=("${pending[@]:$PARALLEL}")
  pids=()
  for t in "${batch[@]}"; do
    run_target "$t" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    rc=0
    wait "${pids[$i]}" || rc=$?
    report "${batch[$i]}" "$rc"
    if [[ "$rc" -ne 0 ]]; then status=1; fi
  done
done
exit "$status"
