/*
 * Computes a square blend table step by step: step i fills row i and column i as far as the
 * diagonal, so after step 2 the top left 3 x 3 cells are done.
 */
#include "judging/computed_table.h"

#include "colour/nearest_search.h"

void compute_blend_table(const Palette* palette, std::int16_t count, const BlendRules* rules, ComputedTable* computed) {
    const auto n = static_cast<std::size_t>(count > 0 ? count : 0);
    computed->entries.assign(n * n, 0);
    computed->rows.clear();
    for (std::size_t r = 0; r < n; ++r)
        computed->rows.push_back(computed->entries.data() + r * n);
    // Taken after the last push_back, which may move the row pointers.
    computed->table = {computed->rows.data(), static_cast<std::int16_t>(n)};
    NearestSearch search;
    prepare_blend_search(&search, palette, count, rules);
    TableStep step;
    for (std::int16_t i = 0; i < count; ++i) {
        search_table_step(&search, i, &step);
        for (std::int16_t j = 0; j < i; ++j) {
            computed->rows[i][j] = step.below[j];
            computed->rows[j][i] = step.above[j];
        }
        computed->rows[i][i] = step.diagonal;
    }
}
