#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite,
# then every fuzz target for a short while (30 s each). Tests need no display
# (Qt's offscreen platform) and meet a real keyring in a private session bus;
# the exit code is ctest's, or the fuzz run's when the tests pass.
#
# The build is the asan preset: one clang build with AddressSanitizer and
# UBSan (undefined behaviour aborts) serves the tests and the fuzz targets.
# Tests run as many at a time as the cores and the memory allow (the figure
# the configure step wrote, tavrin-test-jobs; TEST_JOBS sets it by hand); the
# few that measure the wall clock run alone after them (ctest's RUN_SERIAL).
# The fuzz targets run as many at a time as there are cores, each for its
# whole time. TAVRIN_CI_PRESET=ci runs the plain optimised
# build instead, with the fuzz targets from their own build.
#   bash scripts/test.sh [ctest options...]
#   TAVRIN_CI_PRESET=ci bash scripts/test.sh
# Builds take BUILD_JOBS jobs when it is set, else as many as the available
# memory holds (see CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${TAVRIN_CI_PRESET:-asan}"
JOBS=()
if [[ -n "${BUILD_JOBS:-}" ]]; then JOBS=(-j"$BUILD_JOBS"); fi

# Each phase says how long it took, so that a slow run shows where.
phase_start=$SECONDS
phase() {
  echo "test.sh: $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

bash scripts/install-deps.sh
bash scripts/install-mongo-test-server.sh
if [[ "$PRESET" == asan ]]; then
  bash scripts/install-clang.sh
  # Qt and the other uninstrumented libraries keep allocations to the end
  # of the process: leaks are not what this run looks for.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
phase "installs"
if [[ "$PRESET" == asan ]]; then
  # The benchmarks are built with the tests, and ctest runs each once over
  # small data, so that none stops working unseen (a failure, never a time).
  # TAVRIN_BENCH_SMOKE=OFF leaves them out.
  cmake --preset asan -DTAVRIN_BENCH_SMOKE="${TAVRIN_BENCH_SMOKE:-ON}" >/dev/null
fi
bash scripts/build.sh "$PRESET" "${JOBS[@]}"
phase "the build"
if [[ "$PRESET" == asan ]]; then
  # Each test file again in other unity neighbours, syntax only: one that
  # compiles only beside the files before it in its batch fails here.
  cmake --build build/asan --target tests_neighbours "${JOBS[@]}"
  phase "the test files' second arrangement"
fi
TEST_JOBS="${TEST_JOBS:-$(cat "build/$PRESET/tavrin-test-jobs" 2>/dev/null || echo 2)}"
echo "test.sh: $TEST_JOBS tests at a time"
# The install rules on this tree: what the package would hold starts by itself.
bash scripts/check-install.sh "build/$PRESET"
phase "the install check"
export QT_QPA_PLATFORM=offscreen
case "$PRESET" in
  asan)
    bash scripts/with-test-keyring.sh ctest --test-dir build/asan --output-on-failure -j"$TEST_JOBS" "$@"
    phase "the tests"
    # A fuzzer keeps one core busy: as many targets at once as cores.
    FUZZ_PRESET=asan FUZZ_PARALLEL="${FUZZ_PARALLEL:-$(nproc)}" bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}" "${JOBS[@]}"
    phase "the fuzz run"
    ;;
  *)
    bash scripts/with-test-keyring.sh ctest --test-dir "build/$PRESET" --output-on-failure -j"$TEST_JOBS" "$@"
    bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}" "${JOBS[@]}"
    ;;
esac
