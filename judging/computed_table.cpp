#include "judging/computed_table.h"

#include "colour/nearest_search.h"

void compute_blend_table(const Palette* palette, std::int16_t count, const BlendRules* rules, ComputedTable* computed) {
    const auto n = static_cast<std::size_t>(count > 0 ? count : 0);
    computed->entries.assign(n * n, 0);
    computed->rows.clear();
    for (std::size_t r = 0; r < n; ++r)
        computed->rows.push_back(computed->entries.data() + r * n);
    computed->table = {computed->rows.data(), static_cast<std::int16_t>(n)};
    prepare_blend_search_by(palette, count, rules);
    std::uint8_t row[palette_entries], column[palette_entries];
    const bool symmetric = blend_is_symmetric(rules);
    for (std::int16_t i = 0; i < count; ++i) {
        nearest_of_row_mixes(i, row);
        if (!symmetric)
            nearest_of_column_mixes(i, column);
        for (std::int16_t j = 0; j < i; ++j) {
            computed->rows[i][j] = row[j];
            computed->rows[j][i] = symmetric ? row[j] : column[j];
        }
        computed->rows[i][i] = nearest_of_own_mix(i);
    }
}
