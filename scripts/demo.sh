#!/usr/bin/env bash
# Installs what is needed, builds the board into build/ (Release) and starts a demo desk:
# demo/desk is the desk's working directory, demo/shared the shared folder of the office.
# Both are created with sample files when absent and left as they are when present, so what you
# change in the demo stays for the next run (delete demo/ to start afresh).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKAZAMIBAN_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"

ctl="$root/build/src/ctl/kazamiban-ctl"
board="$root/build/src/app/kazamiban"
desk="$root/demo/desk"
shared="$root/demo/shared"

source "$root/scripts/demo-files.sh"

ensure_demo_folders "$root" "$ctl"

if [ -x "$board" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cd "$desk"
  exec "$board"
fi

if [ ! -x "$board" ]; then
  echo "demo: 案内板のプログラム ($board) がまだありません。名簿を表示します。"
else
  echo "demo: 画面 (DISPLAY) がないため、案内板の代わりに名簿を表示します。"
  echo "      画面のない機械では: cd demo/desk && xvfb-run -a ../../build/src/app/kazamiban"
fi
"$ctl" --desk "$desk" persons
