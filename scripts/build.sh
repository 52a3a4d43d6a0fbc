#!/usr/bin/env bash
# Configures and builds the project with the given CMake preset (default: ci).
# The configure step sizes the compile jobs from the memory available now
# (see CMakeLists.txt); BUILD_JOBS, when set, fixes their number instead.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-ci}"
shift || true
if ! out=$(cmake --preset "$PRESET" -DTAVRIN_BUILD_JOBS="${BUILD_JOBS:-}" 2>&1); then
  echo "$out" >&2
  exit 1
fi
grep -E '^-- Build jobs' <<<"$out" || true
cmake --build --preset "$PRESET" "$@"
