#!/usr/bin/env bash
# Installs what is missing, builds Tavrin ERP and starts it on its embedded
# default: a local database in the data folder, in server mode.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release --target TavrinERP
exec ./build/release/TavrinERP "$@"
