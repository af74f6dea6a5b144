#!/usr/bin/env bash
# Makes (once) and prepares the Wine prefix the Windows build's programs run in: Qt's offscreen
# platform for the tests, and a folder of Japanese and Latin fonts for it. Wine does not hand
# the QT_* variables of Linux to Windows programs, so they are set in the prefix's environment.
# Usage: source this file, or run it; it exports WINEPREFIX (default build-windows/wine).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the board needs neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
if [ ! -f "$WINEPREFIX/.kazamiban-ready" ]; then
    echo "wine-prefix: Wine の環境を $WINEPREFIX に作ります"
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
    fonts="$WINEPREFIX/drive_c/kazamiban-fonts"
    mkdir -p "$fonts"
    for f in /usr/share/fonts/opentype/ipa*/*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf; do
        [ -e "$f" ] && ln -sf "$f" "$fonts/"
    done
    "$wine" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null
    "$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'C:\kazamiban-fonts' /f >/dev/null
    "$wineserver" -w
    touch "$WINEPREFIX/.kazamiban-ready"
fi
