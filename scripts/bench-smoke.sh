#!/usr/bin/env bash
# The benchmarks' smoke run (each benchmark once over small data). Its output
# is long (every figure, every fixture's log), so that a failure's cause is
# not lost in it: when the run fails, the sanitizer's report, or the last
# lines when there is none, are repeated at the end, each benchmark's name
# that finished last with them.
#   bash scripts/bench-smoke.sh path/to/tavrin_bench [runner options...]
set -uo pipefail
bench="$1"
shift
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
TAVRIN_BENCH_ESSAI=1 "$bench" --benchmark_min_time=0.000001 --benchmark_color=false "$@" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [[ $rc -ne 0 ]]; then
  echo "bench-smoke.sh: the run ended with $rc; the last benchmark that finished:"
  grep -a '^BM_' "$out" | tail -n 1
  if grep -aq 'ERROR: AddressSanitizer\|runtime error:' "$out"; then
    echo "bench-smoke.sh: the sanitizer's report, from its start:"
    grep -a -m1 -A 60 'ERROR: AddressSanitizer\|runtime error:' "$out"
  else
    tail -n 40 "$out"
  fi
fi
exit "$rc"
