#!/usr/bin/env bash
# Builds kazamiban-web and serves the demo desk's shared folder (demo/shared, made as
# scripts/demo.sh makes it) at http://127.0.0.1:8080/ with two demo accounts, 山田 and 鈴木, whose
# passwords are made afresh at random for each run and printed. Open the address in a browser (a
# phone on the same machine's network needs a reverse proxy with TLS; see the README). Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKAZAMIBAN_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target kazamiban-web kazamiban-ctl

web="$root/build/src/web/kazamiban-web"
ctl="$root/build/src/ctl/kazamiban-ctl"
state="$root/demo/web-state"
source "$root/scripts/demo-files.sh"
ensure_demo_folders "$root" "$ctl"

echo
echo "demo-web: 次の名前とパスワードでログインできます (実行のたびに作り直します):"
for name in 山田 鈴木; do
  password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
  printf '%s\n' "$password" | "$web" user add "$name" --state "$state" --shared "$root/demo/shared" 2>/dev/null
  echo "    $name    $password"
done
echo
echo "demo-web: ブラウザーで http://127.0.0.1:8080/ を開いてください。終了は Ctrl+C です。"
exec "$web" serve --shared "$root/demo/shared" --desk "$root/demo/desk" --state "$state" \
  --listen 127.0.0.1:8080
