#!/usr/bin/env bash
# Installs the LV2 bundle korvanti.lv2 from a build tree into ~/.lv2 (or $1).
# The copy is made beside the target and renamed over it, so a host never
# sees a half-copied bundle.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KWX_BUILD_DIR:-$root/build}"
bundle="$build/lv2/korvanti.lv2"
dest="${1:-$HOME/.lv2}"
for f in manifest.ttl korvanti.ttl presets.ttl korvanti.so; do
    if [ ! -f "$bundle/$f" ]; then
        echo "install-lv2: $bundle/$f is missing; build first (cmake --build build --target kwx_lv2_bundle)" >&2
        exit 1
    fi
done
mkdir -p "$dest"
tmp="$(mktemp -d "$dest/.korvanti.lv2.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
cp -a "$bundle/." "$tmp/"
chmod 755 "$tmp"
if [ -e "$dest/korvanti.lv2" ]; then
    old="$(mktemp -d "$dest/.korvanti.lv2.old.XXXXXX")"
    mv "$dest/korvanti.lv2" "$old/"
    mv "$tmp" "$dest/korvanti.lv2"
    rm -rf "$old"
else
    mv "$tmp" "$dest/korvanti.lv2"
fi
trap - EXIT
echo "Installed $dest/korvanti.lv2"
