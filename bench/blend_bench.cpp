// The blend table's nearest-colour searches for N = 256, the plain exhaustive search
// beside every path of the project's search.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "builder/nearest_search.h"

namespace {

constexpr int table_size = 256;

Palette random_palette() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> component(0, 63);
    Palette p{};
    for (PaletteColor& c : p.colors)
        c = {static_cast<std::uint8_t>(component(random)), static_cast<std::uint8_t>(component(random)),
             static_cast<std::uint8_t>(component(random))};
    return p;
}

const Palette bench_palette = random_palette();

PaletteColor mix_of(PaletteColor a, PaletteColor b) {
    return {static_cast<std::uint8_t>((a.red + b.red) / 2), static_cast<std::uint8_t>((a.green + b.green) / 2),
            static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
}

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

// All 32,640 mixes of a table, one search each.
void BM_table_plain_reference(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 1; i < table_size; ++i)
            for (int j = 0; j < i; ++j)
                benchmark::DoNotOptimize(plain_nearest(&bench_palette, table_size,
                                                       mix_of(bench_palette.colors[i], bench_palette.colors[j])));
}
BENCHMARK(BM_table_plain_reference)->Unit(benchmark::kMillisecond);

bool use_path(benchmark::State& state) {
    if (use_search_path(static_cast<SearchPath>(state.range(0))))
        return true;
    state.SkipWithError("this CPU does not run the path");
    return false;
}

// The same with nearest_color, per path.
void BM_table_nearest_color(benchmark::State& state) {
    if (!use_path(state))
        return;
    for (auto _ : state)
        for (int i = 1; i < table_size; ++i)
            for (int j = 0; j < i; ++j)
                benchmark::DoNotOptimize(nearest_color(&bench_palette, table_size,
                                                       mix_of(bench_palette.colors[i], bench_palette.colors[j])));
    use_search_path(fastest_search_path());
}
BENCHMARK(BM_table_nearest_color)->DenseRange(search_plain, search_avx2)->Unit(benchmark::kMillisecond);

// What the table build runs: one preparation, then every row's mixes, per path.
void BM_table_rows(benchmark::State& state) {
    if (!use_path(state))
        return;
    std::uint8_t results[table_size];
    for (auto _ : state) {
        prepare_blend_search(&bench_palette, table_size);
        for (int i = 1; i < table_size; ++i) {
            nearest_of_row_mixes(static_cast<std::int16_t>(i), results);
            benchmark::DoNotOptimize(results);
        }
    }
    use_search_path(fastest_search_path());
}
BENCHMARK(BM_table_rows)->DenseRange(search_plain, search_cube)->Unit(benchmark::kMicrosecond);

}  // namespace


namespace {
void BM_prepare_only(benchmark::State& state) {
    use_search_path(search_cube);
    for (auto _ : state) {
        prepare_blend_search(&bench_palette, table_size);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_prepare_only)->Unit(benchmark::kMicrosecond);
}
BENCHMARK_MAIN();
