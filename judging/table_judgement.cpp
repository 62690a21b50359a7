#include "judging/table_judgement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "colour/colour_difference.h"
#include "colour/colour_space.h"

// Takes its own copy of the list, because the selection below reorders it while the callers keep
// theirs in cell order. An empty list gives zeros throughout.
ErrorFigures error_figures(std::vector<double> errors) {
    ErrorFigures figures = {static_cast<long>(errors.size()), 0, 0, 0, 0};
    if (errors.empty())
        return figures;
    const std::size_t n = errors.size();
    figures.mean = std::accumulate(errors.begin(), errors.end(), 0.0) / static_cast<double>(n);
    figures.max = *std::max_element(errors.begin(), errors.end());
    // The rank of the 95th percentile: the smallest k with k >= 0.95 n, counted from 1.
    const std::size_t p95_rank = (95 * n + 99) / 100;
    // Puts the value of that rank where a full sort would, without sorting the rest. For 21 errors
    // the rank is (1995 + 99) / 100 = 20, so index 19 is read.
    std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(p95_rank - 1), errors.end());
    figures.p95 = errors[p95_rank - 1];
    // For an even count this is the upper of the two middle values; after the selection nothing
    // before it is larger, so the lower one is the largest of that part. Of 1, 2, 3, 4 it is 3,
    // the other 2, and the median 2.5.
    const auto middle = errors.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(errors.begin(), middle, errors.end());
    figures.median = *middle;
    if (n % 2 == 0)
        figures.median = (figures.median + *std::max_element(errors.begin(), middle)) / 2;
    return figures;
}

// The lists of indexes among the first `count` that hold one colour, by the first index.
static std::vector<std::vector<int>> duplicate_colours(const Palette* palette, int count) {
    // Keyed by the three components packed into one number, a byte each: 1, 2, 3 gives 66051.
    // Indexes go in ascending, so each list is in order.
    std::map<int, std::vector<int>> by_colour;
    for (int i = 0; i < count; ++i) {
        const PaletteColor c = palette->colors[i];
        by_colour[(c.red << 16) | (c.green << 8) | c.blue].push_back(i);
    }
    std::vector<std::vector<int>> duplicates;
    for (auto& [colour, indexes] : by_colour)
        if (indexes.size() > 1)
            duplicates.push_back(std::move(indexes));
    // The map yields the lists by colour; no index is in two lists, so this sorts them by their
    // first index.
    std::sort(duplicates.begin(), duplicates.end());
    return duplicates;
}

IdealColour ideal_of_dac(PaletteColor c) {
    const PaletteColor shown = eight_bit_colour(c);
    return {static_cast<double>(shown.red), static_cast<double>(shown.green), static_cast<double>(shown.blue)};
}

IdealColour ideal_of_scaled(ScaledColour c, int shift) {
    return {std::ldexp(c.red, -shift), std::ldexp(c.green, -shift), std::ldexp(c.blue, -shift)};
}

// CIELAB of an ideal colour: of a whole colour, from the table of 8-bit levels.
static LabColour lab_of_ideal(IdealColour c) {
    const auto whole = [](double v) { return v == std::floor(v) && v >= 0 && v <= 255; };
    if (whole(c.red) && whole(c.green) && whole(c.blue))
        return lab_of_eight_bit({static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                                 static_cast<std::uint8_t>(c.blue)});
    return lab_of_unrounded(c.red, c.green, c.blue);
}

static LabColour lab_of_entry(PaletteColor c, bool eight_bit) {
    return eight_bit ? lab_of_eight_bit(c) : lab_colour(c);
}

// Components index the 64 x 64 blend array, so they must not exceed 63.
static PaletteColor clamped(PaletteColor c) {
    return {std::min<std::uint8_t>(c.red, 63), std::min<std::uint8_t>(c.green, 63), std::min<std::uint8_t>(c.blue, 63)};
}

// The judgement of `table`, cell [r][c] measured against ideal_of(r, c).
template <typename IdealOf>
static TableJudgement judge_cells(const Palette* palette, bool eight_bit, bool symmetric, const BlendTable* table,
                                  IdealOf ideal_of) {
    TableJudgement judgement;
    const int n = std::max<int>(table->size, 0);
    judgement.size = static_cast<std::int16_t>(n);
    judgement.duplicates = duplicate_colours(palette, n);
    LabColour entry_lab[palette_entries];
    for (int i = 0; i < n; ++i)
        entry_lab[i] = lab_of_entry(palette->colors[i], eight_bit);
    judgement.errors.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    bool chosen[palette_entries] = {};
    judgement.symmetric = symmetric;
    std::vector<CellJudgement> listed;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const IdealColour ideal = ideal_of(r, c);
            const auto entry = static_cast<std::uint8_t>(table->rows[r][c]);
            const double delta_e = ciede2000(lab_of_ideal(ideal), entry_lab[entry]);
            judgement.errors[static_cast<std::size_t>(r * n + c)] = delta_e;
            if (r != c)
                chosen[entry] = true;
            if (!symmetric || c <= r)
                listed.push_back({static_cast<std::int16_t>(r), static_cast<std::int16_t>(c), entry, ideal, delta_e});
        }
    const auto worse = [](const CellJudgement& x, const CellJudgement& y) {
        if (x.delta_e != y.delta_e)
            return x.delta_e > y.delta_e;
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    };
    const std::size_t kept = std::min<std::size_t>(listed.size(), worst_cells_listed);
    std::partial_sort(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(kept), listed.end(), worse);
    judgement.worst.assign(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(kept));
    for (int i = 0; i < n; ++i)
        if (!chosen[i])
            judgement.never_chosen.push_back(i);
    judgement.figures = error_figures(judgement.errors);
    return judgement;
}

TableJudgement judge_blend_table(const Palette* palette, const BlendRules* rules, const BlendTable* table) {
    const bool eight_bit = rules->nearest.eight_bit;
    const bool symmetric = blend_is_symmetric(rules);
    if (eight_bit)
        return judge_cells(palette, true, symmetric, table, [&](int r, int c) {
            return ideal_of_eight_bit(blended_colour(rules, palette->colors[r], palette->colors[c]));
        });
    static std::uint8_t blend[64][64];
    fill_blend_components(rules, blend);
    return judge_cells(palette, false, symmetric, table, [&](int r, int c) {
        const PaletteColor a = clamped(palette->colors[r]), b = clamped(palette->colors[c]);
        return ideal_of_dac({blend[a.red][b.red], blend[a.green][b.green], blend[a.blue][b.blue]});
    });
}

TableJudgement judge_boom_table(const BoomTranslucency* boom, const BlendTable* table) {
    Palette palette;
    std::copy(boom->search.entries, boom->search.entries + palette_entries, palette.colors);
    // The mix weighs the two colours unequally unless at 50 %.
    const bool symmetric = boom->over_weight == boom->under_weight;
    return judge_cells(&palette, true, symmetric, table,
                       [&](int r, int c) { return ideal_of_scaled(boom_ideal_colour(boom, r, c), boom->search.shift); });
}

MapsJudgement judge_shade_maps(const Palette* palette, bool eight_bit, std::int16_t count, std::int16_t levels,
                               const std::uint8_t (*maps)[palette_entries], const IdealColour (*ideals)[palette_entries]) {
    MapsJudgement judgement;
    const int colours = std::max<int>(count, 0);
    judgement.maps = levels;
    judgement.colours = static_cast<std::int16_t>(colours);
    LabColour entry_lab[palette_entries];
    for (int i = 0; i < colours; ++i)
        entry_lab[i] = lab_of_entry(palette->colors[i], eight_bit);
    for (int k = 0; k < levels; ++k) {
        MapJudgement map = {0, 0, 0};
        bool held[palette_entries] = {};
        for (int i = 0; i < colours; ++i) {
            const double delta_e = ciede2000(lab_of_ideal(ideals[k][i]), entry_lab[maps[k][i]]);
            judgement.errors.push_back(delta_e);
            map.mean += delta_e;
            map.max = std::max(map.max, delta_e);
            map.distinct += held[maps[k][i]] ? 0 : 1;
            held[maps[k][i]] = true;
        }
        if (colours > 0)
            map.mean /= colours;
        judgement.per_map.push_back(map);
    }
    judgement.figures = error_figures(judgement.errors);
    return judgement;
}
