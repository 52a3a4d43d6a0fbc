#!/usr/bin/env bash
# The benchmark runner writes no terminal escape code into a file or a pipe,
# whether colour is left to the runner ("auto") or turned off by its flag, so
# that a script reading its figures reads them as they stand.
#   bash scripts/check-bench-colour.sh path/to/tavrin_bench
set -euo pipefail
bench="$1"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for colour in "" "--benchmark_color=false" "--benchmark_color=auto"; do
  TAVRIN_BENCH_ESSAI=1 "$bench" --benchmark_filter='^BM_HistoriqueFournisseurRequeteIndexee' $colour >"$out" 2>&1
  grep -q 'BM_HistoriqueFournisseurRequeteIndexee' "$out" || { echo "no figure written (${colour:-no flag})"; cat "$out"; exit 1; }
  if grep -q $'\x1b' "$out"; then
    echo "escape codes in the file (${colour:-no flag}):"
    cat -v "$out" | grep -F '^[' | head -5
    exit 1
  fi
  # Into a pipe as well.
  if TAVRIN_BENCH_ESSAI=1 "$bench" --benchmark_filter='^BM_HistoriqueFournisseurRequeteIndexee' $colour 2>&1 | grep -q $'\x1b'; then
    echo "escape codes into a pipe (${colour:-no flag})"
    exit 1
  fi
done
echo "no escape code in a file or a pipe"
