#!/usr/bin/env bash
# Whole runs of glazemix for the 256-colour example palette, headless, side by side with
# a process that does nothing: the real build, and glazemix_plain (every mix searched
# entry by entry, one fprintf per table entry). Checks first that both write the same
# file, and reports the peak memory of a run. Then the build under options, each of
# which should take at most twice the default run, and shademaps for the same palette,
# its 32 maps in each format; last the engines' presets of both beside their default runs.
# Needs hyperfine (Debian: hyperfine).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || { echo "run_bench.sh: hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLAZEMIX_TESTS=OFF -DGLAZEMIX_BENCHMARKS=ON >/dev/null
cmake --build build-bench --target glazemix glazemix_plain shademaps >/dev/null
fast=$PWD/build-bench/builder/glazemix
plain=$PWD/build-bench/bench/glazemix_plain
shades=$PWD/build-bench/shades/shademaps
empty=$(command -v true)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/vga-default.txt "$work/palette.txt"
cd "$work"
export VGA_VIDEO=headless

# A run ends with status 255, as the DOS program's did.
run() { "$@" </dev/null >/dev/null || [[ $? -eq 255 ]]; }
run "$fast" palette.txt fast.map
run "$plain" palette.txt plain.map
cmp fast.map plain.map
echo "Both write the same $(wc -c <fast.map)-byte table."
for program in "$fast" "$plain"; do
    /usr/bin/time -o peak.txt -f %M "$program" palette.txt peak.map </dev/null >/dev/null || true
    echo "Peak memory of $(basename "$program"): $(tail -1 peak.txt) KiB"
done

# Each run writes a new file; overwriting one costs a file system more (ext4 flushes a
# file emptied by truncation when it is closed).
hyperfine -N -i --warmup 50 --runs "${RUNS:-500}" --prepare "rm -f fast.map plain.map" \
    -n "empty process ($empty)" "$empty" \
    -n "glazemix" "$fast palette.txt fast.map" \
    -n "glazemix_plain" "$plain palette.txt plain.map"

# Any option: at most twice the default run (ciede2000: ten times).
option_runs=()
for options in "--metric=rgb" "--metric=lab" "--metric=oklab" "--metric=ciede2000" "--metric=rgb --ratio=25" "--metric=lab --ratio=25" \
               "--ratio=25 --linear" "--blend=subtract --exclude=0,248-255" "--blend=screen --metric=lab" \
               "--format=raw" "--format=c" "--format=png" \
               "--metric=lab --ratio=33 --linear --exclude=0,248-255 --format=png"; do
    option_runs+=(-n "glazemix $options" "$fast $options palette.txt options.out")
done
hyperfine -N -i --warmup 50 --runs "${RUNS:-500}" --prepare "rm -f fast.map options.out" \
    -n "glazemix" "$fast palette.txt fast.map" "${option_runs[@]}"

hyperfine -N --warmup 50 --runs "${RUNS:-500}" --prepare "rm -f shades.out" \
    -n "empty process ($empty)" "$empty" \
    -n "shademaps, text" "$shades palette.txt shades.out" \
    -n "shademaps, raw" "$shades --format=raw palette.txt shades.out" \
    -n "shademaps, palette-data" "$shades --format=palette-data palette.txt shades.out"

# The engines' presets beside the default run of each program: at most twice as long.
hyperfine -N -i --warmup 50 --runs "${RUNS:-500}" --prepare "rm -f fast.map preset.out" \
    -n "glazemix" "$fast palette.txt fast.map" \
    -n "glazemix --preset=boom" "$fast --preset=boom palette.txt preset.out" \
    -n "glazemix --preset=boom --format=wad" "$fast --preset=boom --format=wad palette.txt preset.out"
hyperfine -N --warmup 50 --runs "${RUNS:-500}" --prepare "rm -f shades.out preset.out" \
    -n "shademaps, text" "$shades palette.txt shades.out" \
    -n "shademaps --preset=doom" "$shades --preset=doom palette.txt preset.out" \
    -n "shademaps --preset=doom --format=wad" "$shades --preset=doom --format=wad palette.txt preset.out"
