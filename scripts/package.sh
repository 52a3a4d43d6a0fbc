#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it (the same
# checks as CI's on its own tree: scripts/check-install.sh). Prints the
# package's path; install it with: sudo apt-get install ./PACKAGE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release --target TavrinERP
rm -f build/release/tavrin-erp_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/tavrin-erp_*.deb)
bash scripts/check-install.sh "$deb"
echo "$deb"
