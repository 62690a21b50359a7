#!/usr/bin/env bash
# Builds the programs and runs the builder on the bundled example palette, headless:
# examples/GLAZEMIX.MAP (the blend table, where mapview looks for it) and
# examples/GLAZEMIX.png (the builder's finished screen) are left beside the palette.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build -G Ninja -DGLAZEMIX_TESTS=OFF >/dev/null
cmake --build build

cd examples
# A run ends with status 255, as the DOS program's did.
status=0
VGA_VIDEO=headless VGA_SCREENSHOT=GLAZEMIX.png ../build/builder/glazemix vga-default.txt GLAZEMIX.MAP </dev/null || status=$?
[[ $status -eq 255 ]] || exit "$status"
echo "Wrote examples/GLAZEMIX.MAP and examples/GLAZEMIX.png"
