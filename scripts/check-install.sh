#!/usr/bin/env bash
# Checks what the package installs, from a build tree (its install rules run
# into a scratch root) or from a built .deb (unpacked into one): the
# executable finds its private library through its own RUNPATH, the desktop
# entry and the metainfo validate, the icons are there, and the installed
# program starts offscreen to the login screen on a fresh data folder.
# Usage: scripts/check-install.sh BUILD_DIR | PACKAGE.deb
set -euo pipefail
src="${1:?usage: $0 BUILD_DIR | PACKAGE.deb}"
root=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-install.XXXXXX")
data=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-install-data.XXXXXX")
app=""
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null || true
  rm -rf "$root" "$data"
}
trap cleanup EXIT

if [[ "$src" == *.deb ]]; then
  dpkg-deb -x "$src" "$root"
else
  DESTDIR="$root" cmake --install "$src" --prefix /usr >/dev/null
fi
prefix="$root/usr"
exe="$prefix/bin/TavrinERP"
id=local.tavrin_erp.TavrinERP
fail() { echo "check-install: $*" >&2; exit 1; }

[[ -x "$exe" ]] || fail "no executable at usr/bin/TavrinERP"
[[ -f "$prefix/lib/tavrin-erp/libApp.so" ]] || fail "no library at usr/lib/tavrin-erp/libApp.so"
readelf -d "$exe" | grep -Eq '\((RUNPATH|RPATH)\).*\[\$ORIGIN/\.\./lib/tavrin-erp\]' \
  || fail "the executable's RUNPATH is not \$ORIGIN/../lib/tavrin-erp: $(readelf -d "$exe" | grep -E 'RUNPATH|RPATH' || echo none)"
resolved=$(env -u LD_LIBRARY_PATH ldd "$exe" | awk '$1 == "libApp.so" { print $3 }')
[[ "$(readlink -f "$resolved")" == "$(readlink -f "$prefix/lib/tavrin-erp/libApp.so")" ]] \
  || fail "libApp.so resolves to '${resolved:-nothing}', not the installed one"
env -u LD_LIBRARY_PATH ldd "$exe" "$prefix/lib/tavrin-erp/libApp.so" | grep -q 'not found' \
  && fail "unresolved libraries: $(ldd "$exe" | grep 'not found')"

desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null \
  || { appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"; fail "metainfo refused"; }
[[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ]] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  [[ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ]] || fail "no ${size}x${size} icon"
done

# Nothing of the build tree on the way: the installed program alone, on a
# fresh data folder, offscreen, until the login screen shows.
log="$root/start.log"
env -u LD_LIBRARY_PATH TAVRIN_DATA_DIR="$data" TAVRIN_STARTUP_PROBE=1 QT_QPA_PLATFORM=offscreen \
  "$exe" >"$log" 2>&1 &
app=$!
for _ in $(seq 1 600); do
  grep -q TAVRIN_LOGIN_SHOWN "$log" && break
  kill -0 "$app" 2>/dev/null || { cat "$log" >&2; fail "the installed program ended before the login screen"; }
  sleep 0.1
done
grep -q TAVRIN_LOGIN_SHOWN "$log" || { tail -20 "$log" >&2; fail "no login screen within 60 s"; }
echo "check-install: $(grep -m1 '^TAVRIN_BUILD' "$log" | cut -d' ' -f2-): installed tree complete, login screen shown"
