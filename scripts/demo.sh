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

if [ ! -d "$desk" ]; then
  mkdir -p "$desk"
  write_demo_desk "$desk"
  echo "demo: 机の作業フォルダを作りました: $desk"
fi

if [ ! -d "$shared" ]; then
  mkdir -p "$shared"
  write_demo_shared "$shared"
  # One memo waiting for the desk's user, so the board shows that messages wait.
  "$ctl" --desk "$desk" memo send --to 山田 --from "ＡＢＣ商事　営業部　小林" \
    --kind 1 --contact 1 --request 1 --taker 鈴木 --message "見積りの件でお電話ください。"
  echo "demo: 共有フォルダを作りました: $shared"
fi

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
