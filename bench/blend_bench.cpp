// The blend table for N = 256 (the example VGA palette): the plain exhaustive search
// beside every path of the project's search, the colour cube's preparation, the writer,
// and the whole table build with the emulated display, per path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "builder/blend_table_builder.h"
#include "colour/colour_options.h"
#include "colour/engine_rules.h"
#include "mapdata/blend_table_writer.h"
#include "colour/nearest_search.h"
#include "palette/source_palette.h"
#include "display/display_builder.h"
#include "emupc/emupc_testing.h"

namespace {

constexpr int table_size = 256;
const char* const palette_file = EXAMPLES_DIRECTORY "/vga-default.txt";

Palette example_palette() {
    Palette palette{};
    std::FILE* file = std::fopen(palette_file, "r");
    if (file == nullptr || read_source_palette(&palette, file) != table_size) {
        std::fprintf(stderr, "blend_bench: cannot read %s\n", palette_file);
        std::exit(1);
    }
    std::fclose(file);
    return palette;
}

const Palette bench_palette = example_palette();

// The search exactly as first written: every entry in turn, first strictly smaller wins.
[[gnu::noinline]] int plain_nearest(const Palette* palette, std::int16_t count, PaletteColor colour) {
    std::int16_t best = 0x7FFF;
    int result = 0;
    for (std::int16_t e = 0; e < count; ++e) {
        const PaletteColor p = palette->colors[e];
        const auto d = static_cast<std::int16_t>(std::abs(colour.red - p.red) + std::abs(colour.green - p.green) +
                                                 std::abs(colour.blue - p.blue));
        if (d < best) {
            result = e;
            best = d;
        }
    }
    return result;
}

const char* path_name(SearchPath path) {
    switch (path) {
    case search_plain: return "plain";
    case search_sse2: return "sse2";
    case search_avx2: return "avx2";
    case search_cube: return "cube";
    }
    return "?";
}

// Switches to the benchmark's path for its run; false (and the run skipped) when the
// CPU lacks it.
bool use_path(benchmark::State& state) {
    const auto path = static_cast<SearchPath>(state.range(0));
    state.SetLabel(path_name(path));
    if (use_search_path(path))
        return true;
    state.SkipWithError("this CPU does not run the path");
    return false;
}

// All 32,640 mixes of a table, one search each.
void BM_mixes_plain_reference(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 1; i < table_size; ++i)
            for (int j = 0; j < i; ++j)
                benchmark::DoNotOptimize(
                    plain_nearest(&bench_palette, table_size, mix_of(bench_palette.colors[i], bench_palette.colors[j])));
}
BENCHMARK(BM_mixes_plain_reference)->Unit(benchmark::kMicrosecond);

// The same searches one colour at a time, the palette prepared once.
void BM_mixes_nearest_of(benchmark::State& state) {
    if (!use_path(state))
        return;
    NearestSearch search;
    prepare_nearest_search(&search, &bench_palette, table_size, &default_nearest_rules);
    for (auto _ : state)
        for (int i = 1; i < table_size; ++i)
            for (int j = 0; j < i; ++j)
                benchmark::DoNotOptimize(nearest_of(&search, mix_of(bench_palette.colors[i], bench_palette.colors[j])));
    use_search_path(fastest_search_path());
}
BENCHMARK(BM_mixes_nearest_of)->DenseRange(search_plain, search_avx2)->Unit(benchmark::kMicrosecond);

// What the table build runs: one preparation, then every row's mixes.
void BM_mixes_by_rows(benchmark::State& state) {
    if (!use_path(state))
        return;
    std::uint8_t results[table_size];
    for (auto _ : state) {
        NearestSearch search;
        prepare_blend_search(&search, &bench_palette, table_size);
        for (int i = 1; i < table_size; ++i) {
            nearest_of_row_mixes(&search, static_cast<std::int16_t>(i), results);
            benchmark::DoNotOptimize(results);
        }
    }
    use_search_path(fastest_search_path());
}
BENCHMARK(BM_mixes_by_rows)->DenseRange(search_plain, search_cube)->Unit(benchmark::kMicrosecond);

void BM_cube_preparation(benchmark::State& state) {
    for (auto _ : state) {
        NearestSearch search;
        prepare_blend_search(&search, &bench_palette, table_size);
        benchmark::DoNotOptimize(search);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_cube_preparation)->Unit(benchmark::kMicrosecond);

void BM_write_table_body(benchmark::State& state) {
    static std::int16_t entries[table_size][table_size];
    std::int16_t* rows[table_size];
    for (int r = 0; r < table_size; ++r) {
        for (int c = 0; c < table_size; ++c)
            entries[r][c] = static_cast<std::int16_t>((r * 7 + c * 13) % table_size);
        rows[r] = entries[r];
    }
    const BlendTable table{rows, table_size};
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state)
        write_blend_table(&table, out);
    std::fclose(out);
}
BENCHMARK(BM_write_table_body)->Unit(benchmark::kMicrosecond);

// Whole builds as glazemix runs them, on a blank screen of the emulated display, into
// /dev/null, under the search path set and `options`.
void time_whole_builds(benchmark::State& state, const BuilderCommand* command) {
    emupc::reset();
    init_display();
    clear_frame(0);
    present_frame();
    std::FILE* source = std::fopen(palette_file, "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        std::rewind(source);
        build_blend_table(source, out, command);
    }
    std::fclose(out);
    std::fclose(source);
}

// The whole build as glazemix runs it, emulated display included, into /dev/null.
void BM_table_build(benchmark::State& state) {
    if (!use_path(state))
        return;
    const BuilderCommand command;
    time_whole_builds(state, &command);
    use_search_path(fastest_search_path());
}
BENCHMARK(BM_table_build)->DenseRange(search_plain, search_cube)->Unit(benchmark::kMicrosecond);

// The whole build under options, by the fastest path, into /dev/null: each within twice
// the default build's time is the aim (bench/run_bench.sh measures whole runs).
struct NamedOptions {
    const char* name;
    OutputFormat format;
    BlendMode mode;
    int ratio;
    bool linear;
    Metric metric;
    const char* exclude;
};

const NamedOptions option_sets[] = {
    {"default", OutputFormat::text, blend_mix, 50, false, metric_l1, nullptr},
    {"--metric=rgb", OutputFormat::text, blend_mix, 50, false, metric_rgb, nullptr},
    {"--metric=lab", OutputFormat::text, blend_mix, 50, false, metric_lab, nullptr},
    {"--metric=oklab", OutputFormat::text, blend_mix, 50, false, metric_oklab, nullptr},
    {"--metric=ciede2000", OutputFormat::text, blend_mix, 50, false, metric_ciede2000, nullptr},
    {"--metric=rgb --ratio=25", OutputFormat::text, blend_mix, 25, false, metric_rgb, nullptr},
    {"--metric=lab --ratio=25", OutputFormat::text, blend_mix, 25, false, metric_lab, nullptr},
    {"--ratio=25 --linear", OutputFormat::text, blend_mix, 25, true, metric_l1, nullptr},
    {"--blend=subtract --exclude=0,248-255", OutputFormat::text, blend_subtract, 50, false, metric_l1, "0,248-255"},
    {"--format=raw", OutputFormat::raw, blend_mix, 50, false, metric_l1, nullptr},
    {"--format=c", OutputFormat::c, blend_mix, 50, false, metric_l1, nullptr},
    {"--format=png", OutputFormat::png, blend_mix, 50, false, metric_l1, nullptr},
};

void BM_table_build_with_options(benchmark::State& state) {
    const NamedOptions& named = option_sets[state.range(0)];
    state.SetLabel(named.name);
    BuilderCommand command;
    BuilderOptions& options = command.options;
    options.format = named.format;
    options.output_name = "bench.h";
    options.rules.mode = named.mode;
    options.rules.ratio = static_cast<std::int16_t>(named.ratio);
    options.rules.linear = named.linear;
    options.rules.nearest.metric = named.metric;
    if (named.exclude != nullptr)
        read_exclusion_value(named.exclude, &options.rules.nearest);
    time_whole_builds(state, &command);
}
BENCHMARK(BM_table_build_with_options)->DenseRange(0, std::size(option_sets) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The engines' translucency map of the example palette in 8 bits, every cell searched
// exactly (the build of glazemix --preset=boom without its screen).
void BM_boom_translucency_map(benchmark::State& state) {
    Palette palette = bench_palette;
    take_to_8_bits(&palette);
    static BoomTranslucency boom;
    for (auto _ : state) {
        prepare_boom_translucency(&boom, &palette, boom_default_percent);
        int sum = 0;
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c)
                sum += boom_translucency_entry(&boom, r, c);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_boom_translucency_map)->Unit(benchmark::kMicrosecond);

// The 34 maps of the Doom colour map of the example palette in 8 bits.
void BM_doom_colormap(benchmark::State& state) {
    Palette palette = bench_palette;
    take_to_8_bits(&palette);
    static ExactSearch search;
    static std::uint8_t maps[doom_colormap_maps][palette_entries];
    for (auto _ : state) {
        make_doom_colormap(&search, &palette, PaletteColor{0, 0, 0}, maps);
        benchmark::DoNotOptimize(maps);
    }
}
BENCHMARK(BM_doom_colormap)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
