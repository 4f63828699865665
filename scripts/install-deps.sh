#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: asks apt only for what is missing, and refreshes the package lists once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  rapidjson-dev libicu-dev libsodium-dev libexpected-dev libargon2-dev libssl-dev
  libasio-dev libbrotli-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxtst-dev libxdamage-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-argon2 python3-nacl python3-pil python3-brotli
  xvfb xauth dbus dbus-x11 at-spi2-core chromium x11-utils bubblewrap webkit2gtk-driver xdotool
  fonts-inter fonts-jetbrains-mono
  imagemagick librsvg2-bin
  clang libclang-rt-14-dev
)

# One query for all of them, not one a package (seconds each time, and every script runs this
# before its build); it fails when any is unknown to dpkg, and those count as missing.
installed=" $({ dpkg-query -W -f='${Package}:${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true; } |
              sed -n 's/:install ok installed$//p' | tr '\n' ' ') "
missing=()
for p in "${PACKAGES[@]}"; do
  if [[ "$installed" != *" $p "* ]]; then
    missing+=("$p")
  fi
done

# The machine image may ship its own Node.js (with npm bundled, conflicting with
# Debian's npm package); only fall back to Debian's when there is none.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
