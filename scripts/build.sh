#!/usr/bin/env bash
# Configures and builds the project with the given CMake preset (default: ci).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-ci}"
shift || true
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" "$@"
