#!/usr/bin/env bash
# Installs what the board needs to build, run and be tested on Debian 12: the compiler and
# CMake, Qt 6 (Core, Gui, Widgets, Test and its platform plugins), Japanese fonts for the board's
# captions, and Xvfb with a window manager (openbox) for the tests that run the board on a virtual
# display, D-Bus for the test of the desktop notice on a private session bus, and libfuse3 for
# the test-only file system that stalls on command, Boost (Beast and Asio), OpenSSL and libsodium
# for kazamiban-web, and headless Chromium with its driver and Selenium for the web page's browser
# test. Runs as root,
# or through sudo; installs only what is missing, so a second run does
# nothing. Further package names given as arguments are installed too (CI's sanitizer and fuzzing
# run adds clang).
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-ipaexfont-gothic
  xvfb xauth xdotool x11-utils openbox dbus
  libfuse3-dev fuse3
  libboost-dev libssl-dev libsodium-dev openssl
  chromium chromium-driver python3-selenium
  "$@"
)
if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: apt-get がありません。次のパッケージを入れてください: ${packages[*]}" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: root で実行するか sudo を入れてください" >&2
    exit 1
  fi
  sudo=(sudo)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
