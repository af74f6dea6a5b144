#!/usr/bin/env bash
# Cross-builds the board for 64-bit Windows (MinGW-w64 and Qt 6 for Windows) into build-windows/
# and packs build-windows/kazamiban-<version>-win64.zip: kazamiban.exe, kazamiban-ctl.exe, the Qt
# DLLs and plugins they load, the compiler's runtime DLLs and a short guide for a Windows desk.
# Qt for Windows is taken from KAZAMIBAN_QT_WINDOWS, else /opt/qt6-mingw, else unpacked from the
# prebuilt archive in ../shared/windows/ beside the checkout. Exit 3 when there is none.
# KAZAMIBAN_WINDOWS_TESTS=OFF leaves the test programs out (they run under Wine through
# scripts/wine-tests.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
out=build-windows
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix zip xz-utils

qt="${KAZAMIBAN_QT_WINDOWS:-/opt/qt6-mingw}"
if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    archive="$root/../shared/windows/qt6-mingw-6.4.2.tar.xz"
    qt="$root/$out/qt6-mingw"
    if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
        if [ ! -f "$archive" ]; then
            echo "build-windows: Qt for Windows がありません（/opt/qt6-mingw も $archive もありません）" >&2
            exit 3
        fi
        echo "build-windows: Qt for Windows を $archive から $qt に展開します"
        mkdir -p "$qt"
        tar -xJf "$archive" -C "$qt" --strip-components=2 opt/qt6-mingw
    fi
fi

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DKAZAMIBAN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/packaging/windows/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
    -DKAZAMIBAN_BUILD_TESTS="${KAZAMIBAN_WINDOWS_TESTS:-ON}" \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER}
cmake --build "$out" -j"$(nproc)"

version=$(sed -n 's/^project(kazamiban VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="kazamiban-$version-win64"
stage="$out/$name"
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$out/src/app/kazamiban.exe" "$out/src/ctl/kazamiban-ctl.exe" "$stage/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network; do
    [ -f "$qt/bin/$dll.dll" ] && cp "$qt/bin/$dll.dll" "$stage/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/"*.dll "$stage/styles/"
cxx=x86_64-w64-mingw32-g++-posix
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$(readlink -f "$($cxx -print-file-name=$dll)")" "$stage/"
done
# The guide in UTF-8 with a byte order mark and CR LF, as Windows' Notepad reads it best.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' packaging/windows/guide-ja.txt; } > "$stage/README-ja.txt"
(cd "$out" && zip -qr "$name.zip" "$name")
echo "build-windows: $out/$name.zip"
