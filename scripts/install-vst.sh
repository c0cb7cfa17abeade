#!/usr/bin/env bash
# Builds KorvantiVST and installs it for the current user: libKorvantiVST.so
# into ~/.vst (or the folder given), and the factory bank and impulse library
# into the shared directory, where files the user already has are kept.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="$(realpath -m "${1:-$HOME/.vst}")"
build="${KWX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "${KWX_JOBS:-$(nproc)}" --target KorvantiVST kvn_data

lib="$build/primitives/kwxAudioPlugin/VST/libKorvantiVST.so"
mkdir -p "$dest"
# A host may be scanning the folder: the library appears whole or not at all.
tmp="$(mktemp "$dest/.libKorvantiVST.so.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
cp "$lib" "$tmp"
chmod 755 "$tmp"
mv -f "$tmp" "$dest/libKorvantiVST.so"
trap - EXIT

if [ -n "${KORVANTI_SHARED_DIR:-}" ]; then
    shared="$KORVANTI_SHARED_DIR"
else
    case "${XDG_DATA_HOME:-}" in
        /*) base="$XDG_DATA_HOME" ;;
        *) base="$HOME/.local/share" ;;
    esac
    shared="$base/Tarvex Electronics/Korvanti LXpr"
fi
mkdir -p "$shared"
cp -rn "$build/data/." "$shared/"
echo "Installed $dest/libKorvantiVST.so (data in $shared)"
