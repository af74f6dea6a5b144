#!/usr/bin/env bash
# Cross-builds the board for 64-bit Windows (MinGW-w64 and Qt 6 for Windows) into build-windows/
# and packs build-windows/kazamiban-<version>-win64.zip: kazamiban.exe, kazamiban-ctl.exe, the Qt
# DLLs and plugins they load, the compiler's runtime DLLs (all stripped), a short guide for a
# Windows desk and the licences of what it ships; and, from the same files, the installer
# build-windows/kazamiban-<version>-setup.exe (NSIS, packaging/windows/installer.nsi).
# KAZAMIBAN_SIGN_PKCS12 (a .pfx file) signs the programs and the installer; see
# scripts/sign-windows.sh.
# Qt for Windows is taken from KAZAMIBAN_QT_WINDOWS, else /opt/qt6-mingw, else unpacked from the
# prebuilt archive in ../shared/windows/ beside the checkout. Exit 3 when there is none.
# KAZAMIBAN_WINDOWS_TESTS=OFF leaves the test programs out (they run under Wine through
# scripts/wine-tests.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
out=build-windows
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix zip xz-utils nsis osslsigncode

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
rm -rf "$stage" "$out/$name.zip" "$out/kazamiban-$version-setup.exe"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licenses"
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
# No debugging symbols in what the desks get (libstdc++ alone carries 20 MB of them).
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
# Text files in UTF-8 with a byte order mark and CR LF, as Windows' Notepad reads them best.
notepad() { { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$1"; } > "$2"; }
notepad packaging/windows/guide-ja.txt "$stage/README-ja.txt"
# The licences of the DLLs shipped beside the programs, and how Qt's were built.
notepad packaging/windows/THIRD-PARTY.txt "$stage/THIRD-PARTY.txt"
notepad /usr/share/common-licenses/LGPL-3 "$stage/licenses/LGPL-3.txt"
notepad /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.txt"
notepad /usr/share/doc/qt6-base-dev/copyright "$stage/licenses/qt6-base-copyright.txt"
notepad /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-copyright.txt"
notepad /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-copyright.txt"
notepad packaging/windows/build-qt-mingw.sh "$stage/licenses/build-qt-mingw.sh"

# Signed with the office's certificate when one is given (scripts/sign-windows.sh says how).
sign=""
if [ -n "${KAZAMIBAN_SIGN_PKCS12:-}" ]; then
    sign="$root/scripts/sign-windows.sh"
    "$sign" "$stage/kazamiban.exe" "$stage/kazamiban-ctl.exe"
fi

# The zip: the package's files at its top, so that Explorer's "Extract All" makes one folder.
(cd "$stage" && zip -qr "../$name.zip" .)
echo "build-windows: $out/$name.zip"

# The installer, from the same files: makensis is given the list of them to install and to
# remove again (the uninstaller removes nothing else).
files="$out/installer-files.nsh"
unfiles="$out/uninstaller-files.nsh"
: > "$files"
: > "$unfiles"
while IFS= read -r dir; do
    win=${dir//\//\\}
    echo "SetOutPath \"\$INSTDIR${win:+\\$win}\"" >> "$files"
    find "$stage/$dir" -maxdepth 1 -type f -printf '%P\n' | sort | while IFS= read -r f; do
        echo "File \"$(cd "$root" && realpath "$stage/$dir/$f")\"" >> "$files"
        echo "Delete \"\$INSTDIR${win:+\\$win}\\$f\"" >> "$unfiles"
    done
done < <(cd "$stage" && find . -type d -printf '%P\n' | sort)
(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | sort -r) | while IFS= read -r dir; do
    echo "RMDir \"\$INSTDIR\\${dir//\//\\}\"" >> "$unfiles"
done
echo 'SetOutPath "$INSTDIR"' >> "$files"
major=${version%%.*}
minor=$((10#${version#*.}))
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILEVERSION="$major.$minor.0.0" \
    -DFILES="$root/$files" -DUNFILES="$root/$unfiles" \
    -DOUTFILE="$root/$out/kazamiban-$version-setup.exe" ${sign:+-DSIGN="$sign"} \
    packaging/windows/installer.nsi
echo "build-windows: $out/kazamiban-$version-setup.exe"
