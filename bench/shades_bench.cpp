// shademaps for the 256-colour example palette: the 32 fade maps by each search path,
// the palette data's blend table, the text writer, and the whole run of the program's
// entry for each format, files included. The target: a few milliseconds a run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour/nearest_search.h"
#include "palette/source_palette.h"
#include "shades/run_sequence.h"
#include "shades/shade_fades.h"
#include "shades/shade_map_writers.h"

namespace {

constexpr std::int16_t palette_size = 256;
constexpr std::int16_t default_levels = 32;
const char* const palette_file = EXAMPLES_DIRECTORY "/vga-default.txt";

Palette example_palette() {
    Palette palette{};
    std::FILE* file = std::fopen(palette_file, "r");
    // The count read must be exactly 256, as the benchmarks below pass palette_size without asking
    // how many colours there were.
    if (file == nullptr || read_source_palette(&palette, file) != palette_size) {
        std::fprintf(stderr, "shades_bench: cannot read %s\n", palette_file);
        std::exit(1);
    }
    std::fclose(file);
    return palette;
}

// Read during static initialization, so an unreadable palette ends the program before any
// benchmark runs.
const Palette bench_palette = example_palette();
// Shared by the benchmarks that fill or write it; each one makes the maps it needs and does not
// count on another having run, since a filter may leave that one out.
ShadeTables tables;

void BM_fade_maps(benchmark::State& state) {
    const auto path = static_cast<SearchPath>(state.range(0));
    // Any value other than the first two is labelled avx2, so a wider range below needs a label of
    // its own here.
    state.SetLabel(path == search_plain ? "plain" : path == search_sse2 ? "sse2" : "avx2");
    if (!use_search_path(path)) {
        state.SkipWithError("this CPU does not run the path");
        return;
    }
    for (auto _ : state) {
        make_fade_maps(&tables, &bench_palette, palette_size, PaletteColor{0, 0, 0}, default_levels, &default_nearest_rules);
        // Makes the compiler treat the tables as read, so that the stores into them count as used.
        benchmark::ClobberMemory();
    }
    // The search path outlasts this benchmark, so the fastest one is set again for those that
    // follow.
    use_search_path(fastest_search_path());
}
BENCHMARK(BM_fade_maps)->DenseRange(search_plain, search_avx2)->Unit(benchmark::kMicrosecond);

void BM_blend_table(benchmark::State& state) {
    for (auto _ : state) {
        make_blend_table(&tables, &bench_palette, palette_size);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_blend_table)->Unit(benchmark::kMicrosecond);

void BM_write_text(benchmark::State& state) {
    // Made before the loop, so that only the writing is timed.
    make_fade_maps(&tables, &bench_palette, palette_size, PaletteColor{0, 0, 0}, default_levels, &default_nearest_rules);
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state)
        write_shade_map_text(out, &tables, &bench_palette, palette_size, default_levels);
    std::fclose(out);
}
BENCHMARK(BM_write_text)->Unit(benchmark::kMicrosecond);

// The program's run from its command line: palette read, maps made, file written.
void BM_whole_run(benchmark::State& state) {
    const char* const formats[] = {"--format=text", "--format=raw", "--format=palette-data"};
    const char* format = formats[state.range(0)];
    // Skips the nine characters of "--format=", leaving "raw" for "--format=raw".
    state.SetLabel(format + 9);
    const std::string output = "shades_bench.out";
    std::vector<std::string> words = {"shademaps", format, palette_file, output};
    // These pointers lead into the strings of words, which must therefore stay unchanged and alive
    // until the last run.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // The null ends the list as in a real argv and is not counted: the count passed is 4.
    argv.push_back(nullptr);
    for (auto _ : state)
        if (shademaps_main(static_cast<int>(words.size()), argv.data()) != 0)
            state.SkipWithError("the run failed");
    // Every iteration names the same output file, so one removal at the end is enough.
    std::remove(output.c_str());
}
// The arguments 0 to 2 are indexes into formats, so the range must grow with that array.
BENCHMARK(BM_whole_run)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
