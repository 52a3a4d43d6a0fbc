#!/usr/bin/env bash
# Installs clang and its sanitizer and libFuzzer runtimes when missing: the
# fuzz targets and the sanitizer builds (scripts/fuzz.sh, scripts/sanitize.sh)
# alone need them.
set -euo pipefail
CLANG_PACKAGES=(clang libclang-rt-14-dev)
missing=()
for p in "${CLANG_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} > 0)); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "clang: installing ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
