#!/usr/bin/env bash
# The sanitizer runs.
#
#   bash scripts/sanitize.sh asan [ctest options...]
#     One clang build with AddressSanitizer and UBSan (the asan preset: -O1,
#     line tables, undefined behaviour aborts) runs the whole test suite, two
#     test executables at a time, then every fuzz target for 30 s
#     (FUZZ_SECONDS) from the same build: CI's own road, scripts/test.sh.
#   bash scripts/sanitize.sh tsan [test options...]
#     ThreadSanitizer over the threaded core (the tsan preset: the library
#     without its screens and one test executable of the store, LAN,
#     repository, dispatcher, cloud sync and keyed-operation tests), with
#     scripts/tsan.supp for Debian's Qt, which is not instrumented. Run it
#     before landing anything that touches threads.
#
# Builds take BUILD_JOBS jobs when it is set, else as many as the available
# memory holds (see CMakeLists.txt). The exit code is the first failure's.
set -euo pipefail
cd "$(dirname "$0")/.."

MODE="${1:-}"
shift || true
JOBS=()
if [[ -n "${BUILD_JOBS:-}" ]]; then JOBS=(-j"$BUILD_JOBS"); fi

bash scripts/install-deps.sh
bash scripts/install-clang.sh
bash scripts/install-mongo-test-server.sh
export QT_QPA_PLATFORM=offscreen

case "$MODE" in
  asan)
    # The same road as CI's (scripts/test.sh builds the asan preset).
    TAVRIN_CI_PRESET=asan exec bash scripts/test.sh "$@"
    ;;
  tsan)
    bash scripts/build.sh tsan "${JOBS[@]}"
    export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0"
    exec bash scripts/with-test-keyring.sh build/tsan/tests_tsan --gtest_color=no "$@"
    ;;
  *)
    echo "usage: bash scripts/sanitize.sh asan|tsan [options...]" >&2
    exit 2
    ;;
esac
