#!/usr/bin/env bash
# Runs a command against a real, throw-away system keyring: a private D-Bus
# session with gnome-keyring's Secret Service, unlocked with a test password,
# under a fresh HOME so that nothing touches the user's own keyring.
# Usage: scripts/with-test-keyring.sh COMMAND [ARGS...]
# Without dbus-run-session or gnome-keyring-daemon the command runs as it is
# (the key store then keeps secrets in memory, which its tests also cover).
set -u

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

if [[ "${TAVRIN_KEYRING_INNER:-}" != 1 ]]; then
  if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "with-test-keyring: dbus-run-session or gnome-keyring-daemon missing, running without a keyring" >&2
    exec "$@"
  fi
  root=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-keyring.XXXXXX") || exit 1
  mkdir -p "$root/home" "$root/runtime"
  chmod 700 "$root" "$root/runtime"
  HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/home/.local/share" \
    XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache" TAVRIN_KEYRING_INNER=1 \
    dbus-run-session -- "$0" "$@"
  rc=$?
  rm -rf "$root"
  exit $rc
fi

# Inside the private session: start the keyring, unlocked with the test
# password, and take the variables it prints.
output=$(printf 'tavrin-test-password' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)
while IFS= read -r line; do
  case "$line" in
    *=*) export "${line?}" ;;
  esac
done <<<"$output"
export TAVRIN_TEST_KEYRING=1
unset TAVRIN_KEYRING_INNER

exec "$@"
# The keyring daemon leaves with the session bus.
