// Judging a palette, for the example palette (N = 256): the report's judgement of a
// table, and the suggestion search for the case it is measured by: the first 200
// colours of the example palette and 56 free entries of black, in DAC units and in 8
// bits, and by ciede2000, with the table's mean CIEDE2000 error before and after as
// counters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "judging/computed_table.h"
#include "judging/palette_suggestions.h"
#include "judging/table_judgement.h"
#include "palette/source_palette.h"

namespace {

constexpr int table_size = 256;
constexpr int kept_colours = 200;
const char* const palette_file = EXAMPLES_DIRECTORY "/vga-default.txt";

Palette example_palette() {
    Palette palette{};
    std::FILE* file = std::fopen(palette_file, "r");
    if (file == nullptr || read_source_palette(&palette, file) != table_size) {
        std::fprintf(stderr, "judging_bench: cannot read %s\n", palette_file);
        std::exit(1);
    }
    std::fclose(file);
    return palette;
}

double mean_error(const Palette& palette, const BlendRules& rules) {
    ComputedTable table;
    compute_blend_table(&palette, table_size, &rules, &table);
    return judge_blend_table(&palette, &rules, &table.table).figures.mean;
}

void BM_judge_table(benchmark::State& state) {
    const Palette palette = example_palette();
    ComputedTable table;
    compute_blend_table(&palette, table_size, &default_blend_rules, &table);
    for (auto _ : state)
        benchmark::DoNotOptimize(judge_blend_table(&palette, &default_blend_rules, &table.table).figures.mean);
}
BENCHMARK(BM_judge_table)->Unit(benchmark::kMillisecond);

// The search in DAC units, or at --precision=8 on the example palette's 8-bit colours;
// by the default metric or another.
void suggest_56_of_256(benchmark::State& state, bool eight_bit, Metric metric = metric_l1) {
    Palette given = example_palette();
    BlendRules rules = default_blend_rules;
    rules.nearest.metric = metric;
    if (eight_bit) {
        take_to_8_bits(&given);
        rules.nearest.eight_bit = true;
    }
    bool free[palette_entries] = {};
    for (int i = kept_colours; i < table_size; ++i) {
        given.colors[i] = {0, 0, 0};
        free[i] = true;
    }
    Palette suggested = given;
    for (auto _ : state) {
        suggested = given;
        suggest_colours(&suggested, table_size, &rules, free);
    }
    const double before = mean_error(given, rules), after = mean_error(suggested, rules);
    state.counters["mean_before"] = before;
    state.counters["mean_after"] = after;
    state.counters["lower_percent"] = 100 * (before - after) / before;
}

void BM_suggest_56_of_256(benchmark::State& state) {
    suggest_56_of_256(state, false);
}
BENCHMARK(BM_suggest_56_of_256)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_suggest_56_of_256_in_8_bits(benchmark::State& state) {
    suggest_56_of_256(state, true);
}
BENCHMARK(BM_suggest_56_of_256_in_8_bits)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_suggest_56_of_256_by_ciede2000(benchmark::State& state) {
    suggest_56_of_256(state, false, metric_ciede2000);
}
BENCHMARK(BM_suggest_56_of_256_by_ciede2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
