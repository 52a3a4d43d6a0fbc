#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with.
# Idempotent: packages already present are left alone, and the package lists
# are refreshed once, only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build mold pkg-config
  # libraries
  qt6-base-dev qtkeychain-qt6-dev libsqlite3-dev nlohmann-json3-dev libssl-dev libsodium-dev
  # the print preview renders PDF pages; tests read printed PDFs back as text
  qt6-pdf-dev poppler-utils
  # the dashboards' charts (Debian's Charts package finds Qt OpenGL, which it does not pull in)
  qt6-charts-dev libqt6opengl6-dev
  # printed documents: QR codes, the bundled Noto Sans faces; tests decode
  # the printed codes back
  libqrencode-dev fonts-noto-core zbar-tools zlib1g-dev
  # the LAN server and client
  libcpp-httplib-dev
  # the cloud sync's MongoDB client
  libmongoc-dev
  # spreadsheets: reading and writing XLSX
  liborcus-dev libixion-dev libxlsxwriter-dev
  # opening a workbook's archive to repair its style part
  libzip-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # a real keyring for the secure key store tests
  gnome-keyring dbus-daemon dbus libsecret-tools
  # one font so that offscreen widgets render text the same everywhere
  fonts-dejavu-core
  # the icon font the screens draw their Material icons with
  fonts-material-design-icons-iconfont
  # the emoji the catalogue's families and the demo bar carry as their icons
  fonts-noto-color-emoji
  # the typeface of the analytics pages
  fonts-inter
  # Qt's own French texts (print and file dialogs, standard buttons)
  qt6-translations-l10n
  # Qt's platform plugins (offscreen for the tests, X11 and Wayland for users)
  qt6-qpa-plugins
  # the Debian package: building it, and checking its desktop entry and metainfo
  dpkg-dev desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
