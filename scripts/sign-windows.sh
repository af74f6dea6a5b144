#!/usr/bin/env bash
# Signs Windows programs and installers in place with the office's code-signing certificate
# (Authenticode, SHA-256, by osslsigncode), so that Windows names the office as their publisher.
# The certificate and its key come as a PKCS#12 file: KAZAMIBAN_SIGN_PKCS12; its password, if it
# has one, is read from the file KAZAMIBAN_SIGN_PASSWORD_FILE (never from the command line, where
# other users of the machine could read it). KAZAMIBAN_SIGN_TIMESTAMP names a time-stamping
# server (for example http://timestamp.digicert.com), so that signatures outlive the certificate.
# Usage: sign-windows.sh FILE...   (scripts/build-windows.sh runs it when KAZAMIBAN_SIGN_PKCS12 is set)
set -euo pipefail
: "${KAZAMIBAN_SIGN_PKCS12:?sign-windows: KAZAMIBAN_SIGN_PKCS12 に証明書 (.pfx) を指定してください}"
args=(-pkcs12 "$KAZAMIBAN_SIGN_PKCS12" -h sha256 -n "風見盤")
[ -n "${KAZAMIBAN_SIGN_PASSWORD_FILE:-}" ] && args+=(-readpass "$KAZAMIBAN_SIGN_PASSWORD_FILE")
[ -n "${KAZAMIBAN_SIGN_TIMESTAMP:-}" ] && args+=(-ts "$KAZAMIBAN_SIGN_TIMESTAMP")
for file in "$@"; do
    signed="$file.signed"
    rm -f "$signed"
    if ! osslsigncode sign "${args[@]}" -in "$file" -out "$signed" >/dev/null; then
        rm -f "$signed"
        echo "sign-windows: $file に署名できません" >&2
        exit 1
    fi
    mv -f "$signed" "$file"
done
