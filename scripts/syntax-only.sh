#!/usr/bin/env bash
# Compiler launcher of the test files' second arrangement (see
# TAVRIN_TEST_NEIGHBOURS in CMakeLists.txt): the compiler only checks the
# batch (-fsyntax-only: no code, a fraction of a compile's time), and the
# object it would have written is left empty, so that the build tool sees the
# batch done and checks it again only when one of its files changes.
set -euo pipefail
out=
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  if [[ "${args[i]}" == -o ]]; then out="${args[i + 1]}"; fi
done
"$@" -fsyntax-only
if [[ -n "$out" ]]; then : >"$out"; fi
