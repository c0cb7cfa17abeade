#!/usr/bin/env bash
# The main job, headless: installs what is needed, builds the engine and the
# render tool, and plays the factory lead program over the generated dry guitar.
# The result is lead.wav in the current folder (or the path given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-lead.wav}")"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$root/build" -j "$(nproc)" --target korvanti-render kvn_data
"$root/build/tools/render/korvanti-render" --program 2 \
    "$root/build/data/samples/dry-guitar.wav" "$out"
echo "Wrote $out"
