// The nearest-colour search in its several forms, and the choice among them.
//
// The plain search visits the entries in order and keeps the first strictly smaller
// distance. The vector kernels (nearest_kernels.h) reach the same entry through
// distance x 256 + index keys. The colour cube (color_cube.h) answers a whole blend
// table by the l1 metric: it holds every colour's nearest entry, so each blend is one
// lookup. The l1 kernels and the cube need every component in 0-63, as the palette
// readers deliver them; anything else goes to the plain search. Under rules other than
// the default ones components are clamped to 0-63 first, so every path applies.
#include "colour/nearest_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "colour/color_cube.h"
#include "colour/colour_space.h"
#include "colour/nearest_kernels.h"
#include "mapdata/scratch_memory.h"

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
static ColourPoint entry_points[palette_entries];  // by index, for the plain search
static std::uint8_t candidates[palette_entries];
static int candidate_count;
// [a][b]: the blended component of a and b under the prepared rules.
static std::uint8_t blend_components[64][64];

// The search's use of the scratch memory: the colour cube with the keys of its
// transform; or, without the cube, each colour's nearest entry under the prepared rules
// once it has been found (a table holds many blends more than once: half of them, for
// the example palette), with a bit for each colour that tells whether it has been.
struct CubeMemory {
    std::uint8_t cube[cube_cells];
    std::uint16_t keys[cube_chunk_cells];
};
struct FoundMemory {
    std::uint8_t nearest[cube_cells];
    std::uint32_t found[cube_cells / 32];
};
static_assert(sizeof(CubeMemory) <= scratch_size && sizeof(FoundMemory) <= scratch_size);

// The cube was built for the prepared palette and rules; it is there while the search
// still holds the scratch memory.
static bool cube_built;
static const CubeMemory* cube_memory;
// The colours found since the preparation, while the search still holds the memory.
static bool found_cleared;
static FoundMemory* found_memory;

static bool cube_ready() {
    return cube_built && scratch_held_by(ScratchUser::nearest_search);
}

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
    cube_built = false;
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
    for (int e = 0; e < planes.count; ++e) {
        const int dx = entry_points[e].x - colour.x, dy = entry_points[e].y - colour.y, dz = entry_points[e].z - colour.z;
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

// Which coordinate of a colour's point comes first, as x: the one in which the searched
// entries spread widest, so that the sorted blocks tell most apart (for CIELAB mostly
// a* or b*, not L*). The order of the coordinates changes no distance.
static int widest_axis;

static ColourPoint point_of(PaletteColor colour) {
    const ColourPoint point = prepared_rules.nearest.metric == metric_lab
                                  ? lab_point(colour)
                                  : ColourPoint{colour.red, colour.green, colour.blue};
    switch (widest_axis) {
    case 1: return {point.y, point.x, point.z};
    case 2: return {point.z, point.y, point.x};
    }
    return point;
}

// The axis of the largest variance of the entries not excluded (the first of equals),
// computed on whole numbers: count x the sum of squares less the square of the sum.
static int axis_of_widest_spread() {
    widest_axis = 0;
    std::int64_t sum[3] = {}, squares[3] = {};
    for (int listed = 0; listed < candidate_count; ++listed) {
        const ColourPoint point = point_of(prepared_palette.colors[candidates[listed]]);
        const std::int64_t coordinates[3] = {point.x, point.y, point.z};
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] += coordinates[axis];
            squares[axis] += coordinates[axis] * coordinates[axis];
        }
    }
    int widest = 0;
    std::int64_t widest_spread = -1;
    for (int axis = 0; axis < 3; ++axis) {
        const std::int64_t spread = candidate_count * squares[axis] - sum[axis] * sum[axis];
        if (spread > widest_spread) {
            widest = axis;
            widest_spread = spread;
        }
    }
    return widest;
}

static bool same_rules(const BlendRules* a, const BlendRules* b) {
    return a->mode == b->mode && a->ratio == b->ratio && a->linear == b->linear && a->nearest.metric == b->nearest.metric &&
           std::memcmp(a->nearest.excluded, b->nearest.excluded, sizeof a->nearest.excluded) == 0;
}

static bool prepared_for(const Palette* palette, std::int16_t count, const BlendRules* rules) {
    return count == planes.count && same_rules(rules, &prepared_rules) &&
           std::memcmp(palette->colors, given_palette.colors, sizeof(PaletteColor) * static_cast<unsigned>(count)) == 0;
}

// The entries not excluded as points sorted by x (the lowest index first among equal
// x), in blocks; the last block filled with places that never win.
static void prepare_points() {
    widest_axis = axis_of_widest_spread();
    for (int e = 0; e < planes.count; ++e)
        entry_points[e] = point_of(prepared_palette.colors[e]);
    std::uint8_t order[palette_entries];
    std::copy(candidates, candidates + candidate_count, order);
    std::stable_sort(order, order + candidate_count,
                     [](std::uint8_t a, std::uint8_t b) { return entry_points[a].x < entry_points[b].x; });
    points.blocks = static_cast<std::int16_t>((candidate_count + point_block - 1) / point_block);
    for (int place = 0; place < points.blocks * point_block; ++place) {
        const bool filled = place < candidate_count;
        // A filling place repeats the last point, so that the block's x range stays the
        // points' own.
        const ColourPoint point = entry_points[order[filled ? place : candidate_count - 1]];
        points.pairs[2 * place] = point.x;
        points.pairs[2 * place + 1] = point.y;
        points.thirds[2 * place] = point.z;
        points.thirds[2 * place + 1] = 0;
        points.index_keys[place] = filled ? order[place] : ~0u;
    }
    for (int block = 0; block < points.blocks; ++block) {
        points.lowest_x[block] = points.pairs[2 * block * point_block];
        points.highest_x[block] = points.pairs[2 * (block * point_block + point_block - 1)];
    }
    points.first_x = points.lowest_x[0];
    int block = 0;
    for (int offset = 0; offset < point_x_span; ++offset) {
        while (block < points.blocks - 1 && points.highest_x[block] < points.first_x + offset)
            ++block;
        points.start_block[offset] = static_cast<std::uint8_t>(block);
    }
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
    candidate_count = 0;
    prepared_in_range = true;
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
    }
    if (rules->nearest.metric != metric_l1 && candidate_count > 0)
        prepare_points();
    cube_built = false;
    found_cleared = false;
}

// The nearest prepared point to a colour's point (rgb, lab); 0 when every entry is
// excluded.
static int nearest_point(ColourPoint point) {
    if (candidate_count == 0)
        return 0;
    return active_path == search_plain ? nearest_plain_points(point) : nearest_in_points(active_kernel, &points, point);
}

// The nearest prepared entry to a colour (clamped already under rules other than the
// default ones); 0 when every entry is excluded.
static int nearest_prepared(PaletteColor colour) {
    if (prepared_rules.nearest.metric != metric_l1)
        return nearest_point(point_of(colour));
    if (candidate_count == 0)
        return 0;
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
    auto* memory = new (take_scratch(ScratchUser::nearest_search)) CubeMemory;
    build_color_cube(&prepared_palette, candidates, candidate_count, active_kernel, memory->cube, memory->keys);
    cube_memory = memory;
    for (int e = 0; e < count; ++e) {
        const PaletteColor entry = prepared_palette.colors[e];
        cube_halves[e] = cube_cell({static_cast<std::uint8_t>(entry.red / 2), static_cast<std::uint8_t>(entry.green / 2),
                                    static_cast<std::uint8_t>(entry.blue / 2)});
        cube_odd_bits[e] = cube_cell({static_cast<std::uint8_t>(entry.red & 1), static_cast<std::uint8_t>(entry.green & 1),
                                      static_cast<std::uint8_t>(entry.blue & 1)});
    }
    cube_built = true;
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

// results[k] = the nearest entry to blends[k], for k = 0 to count - 1. Without the cube,
// colours found before are looked up; the others are all converted to points first and
// searched after, so that the conversions overlap rather than wait for each search.
static void nearest_of_blends(const PaletteColor* blends, int count, std::uint8_t* results) {
    if (cube_ready()) {
        for (int k = 0; k < count; ++k)
            results[k] = cube_memory->cube[cube_cell(blends[k])];
        return;
    }
    if (!found_cleared || !scratch_held_by(ScratchUser::nearest_search)) {
        found_memory = new (take_scratch(ScratchUser::nearest_search)) FoundMemory;
        std::fill(found_memory->found, found_memory->found + cube_cells / 32, 0u);
        found_cleared = true;
        cube_built = false;
    }
    std::uint8_t* found_nearest = found_memory->nearest;
    std::uint32_t* found = found_memory->found;
    std::uint8_t unknown[palette_entries];
    int unknown_count = 0;
    // Without a branch: half the blends are known, in no order a branch could foresee.
    for (int k = 0; k < count; ++k) {
        const int cell = cube_cell(blends[k]);
        results[k] = found_nearest[cell];
        unknown[unknown_count] = static_cast<std::uint8_t>(k);
        unknown_count += (found[cell >> 5] >> (cell & 31) & 1) ^ 1;
    }
    const bool by_points = prepared_rules.nearest.metric != metric_l1;
    ColourPoint unknown_points[palette_entries];
    if (by_points)
        for (int u = 0; u < unknown_count; ++u)
            unknown_points[u] = point_of(blends[unknown[u]]);
    for (int u = 0; u < unknown_count; ++u) {
        const int k = unknown[u];
        const int cell = cube_cell(blends[k]);
        found_nearest[cell] = static_cast<std::uint8_t>(by_points ? nearest_point(unknown_points[u]) : nearest_prepared(blends[k]));
        found[cell >> 5] |= 1u << (cell & 31);
        results[k] = found_nearest[cell];
    }
}

void nearest_of_row_mixes(std::int16_t row, std::uint8_t* results) {
    if (!prepared_default) {
        PaletteColor blends[palette_entries];
        for (std::int16_t j = 0; j < row; ++j)
            blends[j] = blend_of(row, j);
        nearest_of_blends(blends, row, results);
        return;
    }
    const PaletteColor a = prepared_palette.colors[row];
    if (cube_ready()) {
        const std::uint8_t* cube = cube_memory->cube;
        const std::int32_t half_a = cube_halves[row];
        const std::int32_t odd_a = cube_odd_bits[row];
        for (std::int16_t j = 0; j < row; ++j)
            results[j] = cube[half_a + cube_halves[j] + (odd_a & cube_odd_bits[j])];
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
    PaletteColor blends[palette_entries];
    for (std::int16_t j = 0; j < column; ++j)
        blends[j] = blend_of(j, column);
    nearest_of_blends(blends, column, results);
}

std::uint8_t nearest_of_own_mix(std::int16_t i) {
    if (!diagonal_is_searched(&prepared_rules))
        return static_cast<std::uint8_t>(i);
    const PaletteColor blend = blend_of(i, i);
    std::uint8_t result;
    nearest_of_blends(&blend, 1, &result);
    return result;
}
