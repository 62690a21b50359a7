// The nearest-colour search in its several forms, and the choice among them.
//
// The plain search visits the entries in order and keeps the first strictly smaller
// distance. The vector kernels (nearest_kernels.h) reach the same entry through
// distance x 256 + index keys. The colour cube (color_cube.cpp) answers a whole blend
// table by the l1 metric: it holds every colour's nearest entry, so each blend is one
// lookup. The l1 kernels and the cube need every component in 0-63, as the palette
// readers deliver them; anything else goes to the plain search. Under rules other than
// the default ones components are clamped to 0-63 first, so every path applies.
#include "colour/nearest_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "colour/color_cube.h"
#include "colour/colour_space.h"
#include "colour/nearest_kernels.h"

constexpr std::uint8_t largest_component = 63;

// The vector kernel for a path: the cube's single searches take the widest there is.
static SearchPath kernel_of(SearchPath path) {
    return path == search_cube ? widest_kernel() : path;
}

static SearchPath active_path = fastest_search_path();
static SearchPath active_kernel = kernel_of(active_path);

// The palette last prepared, as given (to know it again) and as searched, with the
// rules it was prepared for: its first `planes.count` entries as byte planes (l1), as
// points (rgb, lab) and as the list of entries not excluded.
static Palette given_palette;
static Palette prepared_palette;
static BlendRules prepared_rules;
static bool prepared_default;   // the default rules: the palette searched as given
static bool prepared_in_range;  // every prepared component lies in 0-63
static SearchPlanes planes;
static SearchPoints points;
static std::uint8_t candidates[palette_entries];
static int candidate_count;
// [a][b]: the blended component of a and b under the prepared rules.
static std::uint8_t blend_components[64][64];

static bool cube_ready;
// Each entry's cube cell with every component halved, rounded down, and the halves'
// lost low bits in the same places. The 50 % mix of a and b lies in cell
// halves[a] + halves[b] + (odd_bits[a] & odd_bits[b]): (x + y) / 2 is
// x / 2 + y / 2 + (x AND y AND 1), and no sum of halves carries into its neighbour.
static std::int32_t cube_halves[palette_entries];
static std::int32_t cube_odd_bits[palette_entries];

SearchPath fastest_search_path() {
    return search_cube;
}

int use_search_path(SearchPath path) {
    if (path != search_plain && path != search_cube && !kernel_runs(path))
        return 0;
    active_path = path;
    active_kernel = kernel_of(path);
    cube_ready = false;
    return -1;
}

SearchPath current_search_path() {
    return active_path;
}

static int nearest_plain(const Palette* palette, std::int16_t count, PaletteColor colour, const bool* excluded) {
    std::int16_t best = 0x7FFF;
    int result = 0;
    for (std::int16_t e = 0; e < count; ++e) {
        const PaletteColor entry = palette->colors[e];
        const auto distance = static_cast<std::int16_t>(std::abs(colour.red - entry.red) +
                                                        std::abs(colour.green - entry.green) +
                                                        std::abs(colour.blue - entry.blue));
        if (distance < best && !excluded[e]) {
            result = e;
            best = distance;
        }
    }
    return result;
}

// The prepared points in index order, the first strictly smaller squared distance.
static int nearest_plain_points(ColourPoint colour) {
    std::int32_t best = INT32_MAX;
    int result = 0;
    for (int e = 0; e < points.count; ++e) {
        const int dx = points.pairs[2 * e] - colour.x, dy = points.pairs[2 * e + 1] - colour.y;
        const int dz = points.thirds[2 * e] - colour.z;
        const int distance = dx * dx + dy * dy + dz * dz;
        if (distance < best && !prepared_rules.nearest.excluded[e]) {
            result = e;
            best = distance;
        }
    }
    return result;
}

static bool in_range(PaletteColor colour) {
    return (colour.red | colour.green | colour.blue) <= largest_component;
}

static PaletteColor clamped(PaletteColor colour) {
    return {std::min(colour.red, largest_component), std::min(colour.green, largest_component),
            std::min(colour.blue, largest_component)};
}

static ColourPoint point_of(PaletteColor colour) {
    if (prepared_rules.nearest.metric == metric_lab)
        return lab_point(colour);
    return {colour.red, colour.green, colour.blue};
}

static bool same_rules(const BlendRules* a, const BlendRules* b) {
    return a->mode == b->mode && a->ratio == b->ratio && a->linear == b->linear && a->nearest.metric == b->nearest.metric &&
           std::memcmp(a->nearest.excluded, b->nearest.excluded, sizeof a->nearest.excluded) == 0;
}

static bool prepared_for(const Palette* palette, std::int16_t count, const BlendRules* rules) {
    return count == planes.count && same_rules(rules, &prepared_rules) &&
           std::memcmp(palette->colors, given_palette.colors, sizeof(PaletteColor) * static_cast<unsigned>(count)) == 0;
}

static void prepare(const Palette* palette, std::int16_t count, const BlendRules* rules) {
    given_palette = *palette;
    prepared_rules = *rules;
    prepared_default = is_default_blend(rules);
    prepared_palette = *palette;
    if (!prepared_default) {
        for (PaletteColor& entry : prepared_palette.colors)
            entry = clamped(entry);
        fill_blend_components(rules, blend_components);
    }
    planes.count = count;
    points.count = count;
    candidate_count = 0;
    prepared_in_range = true;
    const bool by_points = rules->nearest.metric != metric_l1;
    for (int e = 0; e < palette_entries; ++e) {
        const bool searched = e < count && !rules->nearest.excluded[e];
        const PaletteColor entry = prepared_palette.colors[e];
        planes.red[e] = searched ? entry.red : 0xFF;
        planes.green[e] = searched ? entry.green : 0xFF;
        planes.blue[e] = searched ? entry.blue : 0xFF;
        planes.index[e] = static_cast<std::uint8_t>(e);
        if (e < count)
            prepared_in_range = prepared_in_range && in_range(entry);
        if (searched)
            candidates[candidate_count++] = static_cast<std::uint8_t>(e);
        const ColourPoint point = by_points && e < count ? point_of(entry) : ColourPoint{0, 0, 0};
        points.pairs[2 * e] = point.x;
        points.pairs[2 * e + 1] = point.y;
        points.thirds[2 * e] = point.z;
        points.thirds[2 * e + 1] = 0;
        points.index_keys[e] = searched ? static_cast<std::uint32_t>(e) : ~0u;
    }
    cube_ready = false;
}

// The nearest prepared entry to a colour (clamped already under rules other than the
// default ones); 0 when every entry is excluded.
static int nearest_prepared(PaletteColor colour) {
    if (candidate_count == 0)
        return 0;
    if (prepared_rules.nearest.metric != metric_l1) {
        const ColourPoint point = point_of(colour);
        return active_path == search_plain ? nearest_plain_points(point) : nearest_in_points(active_kernel, &points, point);
    }
    if (active_path != search_plain && prepared_in_range && in_range(colour))
        return nearest_in_planes(active_kernel, &planes, colour);
    return nearest_plain(&prepared_palette, planes.count, colour, prepared_rules.nearest.excluded);
}

int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour) {
    if (count <= 0)
        return 0;
    count = std::min<std::int16_t>(count, palette_entries);
    if (active_path == search_plain)
        return nearest_plain(palette, count, colour, default_nearest_rules.excluded);
    // Many calls for one palette are the rule: prepare it once.
    if (!prepared_for(palette, count, &default_blend_rules))
        prepare(palette, count, &default_blend_rules);
    return nearest_prepared(colour);
}

int nearest_color_by(const Palette* palette, std::int16_t count, PaletteColor colour, const NearestRules* rules) {
    if (is_default_nearest(rules))
        return nearest_color(palette, count, colour);
    if (count <= 0)
        return 0;
    count = std::min<std::int16_t>(count, palette_entries);
    BlendRules blend = default_blend_rules;
    blend.nearest = *rules;
    if (!prepared_for(palette, count, &blend))
        prepare(palette, count, &blend);
    return nearest_prepared(clamped(colour));
}

void prepare_blend_search_by(const Palette* palette, std::int16_t count, const BlendRules* rules) {
    count = std::clamp<std::int16_t>(count, 0, palette_entries);
    prepare(palette, count, rules);
    if (active_path != search_cube || rules->nearest.metric != metric_l1 || !prepared_in_range || candidate_count == 0)
        return;
    build_color_cube(&prepared_palette, candidates, candidate_count, active_kernel);
    for (int e = 0; e < count; ++e) {
        const PaletteColor entry = prepared_palette.colors[e];
        cube_halves[e] = cube_cell({static_cast<std::uint8_t>(entry.red / 2), static_cast<std::uint8_t>(entry.green / 2),
                                    static_cast<std::uint8_t>(entry.blue / 2)});
        cube_odd_bits[e] = cube_cell({static_cast<std::uint8_t>(entry.red & 1), static_cast<std::uint8_t>(entry.green & 1),
                                      static_cast<std::uint8_t>(entry.blue & 1)});
    }
    cube_ready = true;
}

void prepare_blend_search(const Palette* palette, std::int16_t count) {
    prepare_blend_search_by(palette, count, &default_blend_rules);
}

// The 50 % mix of two entries: each component their sum halved, rounded down.
static PaletteColor mix_of(PaletteColor a, PaletteColor b) {
    return {static_cast<std::uint8_t>((a.red + b.red) / 2), static_cast<std::uint8_t>((a.green + b.green) / 2),
            static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
}

// The blend of row colour r and column colour c under rules other than the default.
static PaletteColor blend_of(std::int16_t r, std::int16_t c) {
    const PaletteColor a = prepared_palette.colors[r], b = prepared_palette.colors[c];
    return {blend_components[a.red][b.red], blend_components[a.green][b.green], blend_components[a.blue][b.blue]};
}

static std::uint8_t nearest_blend(std::int16_t r, std::int16_t c) {
    const PaletteColor blend = blend_of(r, c);
    return static_cast<std::uint8_t>(cube_ready ? color_cube[cube_cell(blend)] : nearest_prepared(blend));
}

void nearest_of_row_mixes(std::int16_t row, std::uint8_t* results) {
    if (!prepared_default) {
        for (std::int16_t j = 0; j < row; ++j)
            results[j] = nearest_blend(row, j);
        return;
    }
    const PaletteColor a = prepared_palette.colors[row];
    if (cube_ready) {
        const std::int32_t half_a = cube_halves[row];
        const std::int32_t odd_a = cube_odd_bits[row];
        for (std::int16_t j = 0; j < row; ++j)
            results[j] = color_cube[half_a + cube_halves[j] + (odd_a & cube_odd_bits[j])];
        return;
    }
    for (std::int16_t j = 0; j < row; ++j)
        results[j] = static_cast<std::uint8_t>(nearest_prepared(mix_of(a, prepared_palette.colors[j])));
}

void nearest_of_column_mixes(std::int16_t column, std::uint8_t* results) {
    if (prepared_default) {
        nearest_of_row_mixes(column, results);
        return;
    }
    for (std::int16_t j = 0; j < column; ++j)
        results[j] = nearest_blend(j, column);
}

std::uint8_t nearest_of_own_mix(std::int16_t i) {
    if (!diagonal_is_searched(&prepared_rules))
        return static_cast<std::uint8_t>(i);
    return nearest_blend(i, i);
}
