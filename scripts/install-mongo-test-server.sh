#!/usr/bin/env bash
# Installs the MongoDB-wire test server that the cloud sync's tests and
# benchmark talk to: an in-memory server written in TypeScript, taken from its
# npm package (its own install fails on a missing dependency, so only its
# server folder is kept, beside its imports pinned to known versions), in a
# private folder of the build tree. tests/mongo_test_server.mjs starts it.
# Idempotent: an installed server is left alone. Needs Debian's nodejs and npm
# (installed when missing) and the npm registry.
set -euo pipefail
cd "$(dirname "$0")/.."

DEST=${TAVRIN_MONGO_TEST_SERVER_DIR:-build/mongo-test-server}
PACKAGE=@push.rocks/smartmongo@2.2.0
IMPORTS=(bson@6.10.4 mingo@7.2.7 @push.rocks/smartfs@1.5.0 @push.rocks/smartpath@5.1.0
         @push.rocks/smartpromise@4.2.3 @push.rocks/smartrx@3.0.10)

if [[ -f "$DEST/congodb/index.js" && -d "$DEST/node_modules/mingo" ]]; then
  echo "install-mongo-test-server: installed in $DEST"
  exit 0
fi

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "install-mongo-test-server: installing nodejs and npm"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends nodejs npm
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-mongo-server.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$PACKAGE" >/dev/null && tar xzf ./*.tgz)

rm -rf "$DEST"
mkdir -p "$DEST"
cp -r "$work/package/dist_ts/congodb" "$DEST/congodb"
cat > "$DEST/package.json" <<'JSON'
{
  "name": "tavrin-mongo-test-server",
  "private": true,
  "type": "module"
}
JSON
(cd "$DEST" && npm install --silent --ignore-scripts --no-audit --no-fund --save-exact "${IMPORTS[@]}")
echo "install-mongo-test-server: installed in $DEST"
