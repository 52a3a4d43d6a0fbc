#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Tests need no display (Qt's offscreen platform) and meet a real keyring in
# a private session bus; the exit code is ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh ci
export QT_QPA_PLATFORM=offscreen
bash scripts/with-test-keyring.sh ctest --test-dir build/ci --output-on-failure "$@"
