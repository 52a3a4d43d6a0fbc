#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite,
# then every fuzz target for a short while (30 s each). Tests need no display
# (Qt's offscreen platform) and meet a real keyring in a private session bus;
# the exit code is ctest's, or the fuzz run's when the tests pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-mongo-test-server.sh
bash scripts/build.sh ci
# The install rules on this tree: what the package would hold starts by itself.
bash scripts/check-install.sh build/ci
export QT_QPA_PLATFORM=offscreen
bash scripts/with-test-keyring.sh ctest --test-dir build/ci --output-on-failure "$@"
bash scripts/fuzz.sh 30
