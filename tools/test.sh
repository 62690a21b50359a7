#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test suite; then runs every
# test once more under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes each
# file reader under them for FUZZ_SECONDS (60 unless set; 0 leaves the fuzzing out).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --tests
cmake -S . -B build-test -G Ninja -DGLAZEMIX_WERROR=ON -DGLAZEMIX_BENCHMARKS=ON >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
# The Debian package, unpacked into a scratch folder, and its programs run from there.
bash tools/check_package.sh build-test

# The web page, built for the browser, against the native programs in headless Chromium
# (Debian's selenium is the system Python's).
bash tools/web.sh
/usr/bin/python3 tests/web/page_test.py build-web build-test

# Every test again, the programs they start included: a memory error, a leak or
# undefined behaviour ends the program that has it, and so fails its test.
echo "Every test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLAZEMIX_WERROR=ON \
      -DGLAZEMIX_SANITIZE=ON >/dev/null
cmake --build build-sanitize
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

# Each reader fuzzed from its stored corpus; what it finds is kept in build-fuzz/runs/.
fuzz_seconds=${FUZZ_SECONDS:-60}
if ((fuzz_seconds > 0)); then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DGLAZEMIX_FUZZ=ON -DGLAZEMIX_SANITIZE=ON -DGLAZEMIX_TESTS=OFF >/dev/null
    cmake --build build-fuzz --target palette_file_fuzzer blend_table_fuzzer shade_maps_fuzzer map_file_fuzzer
    for target in palette_file blend_table shade_maps map_file; do
        run=build-fuzz/runs/$target
        rm -rf "$run"
        mkdir -p "$run/found"
        dictionary=()
        [[ -f fuzz/$target.dict ]] && dictionary=(-dict="fuzz/$target.dict")
        echo "Fuzzing $target for $fuzz_seconds seconds"
        if ! "build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
                -print_final_stats=1 -artifact_prefix="$run/" "${dictionary[@]}" \
                "$run/found" "fuzz/corpus/$target" 2>"$run/log"; then
            tail -n 60 "$run/log"
            echo "Fuzzing $target found a fault: the input is in $run/ (crash-*, leak-*, timeout-*)"
            exit 1
        fi
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$run/log"
    done
fi
