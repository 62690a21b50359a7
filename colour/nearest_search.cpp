// The nearest-colour search in its several forms, and the choice among them.
//
// The plain search visits the entries in order and keeps the first strictly smaller
// distance. The vector kernels (nearest_kernels.h) reach the same entry through
// distance x 256 + index keys. The colour cube (color_cube.h) answers a whole blend
// table by the l1 metric: it holds every colour's nearest entry, so each blend is one
// lookup. The l1 kernels and the cube need every component in 0-63, as the palette
// readers deliver them; anything else (8-bit colours among it) goes to the plain search
// or the point and coordinate kernels. Under rules other than the default ones components
// are clamped to 0-63 first, so every path applies, unless the rules take 8 bits.
#include "colour/nearest_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "colour/color_cube.h"
#include "colour/colour_difference.h"
#include "colour/colour_space.h"
#include "colour/nearest_kernels.h"

constexpr std::uint8_t largest_component = 63;

// The path searches are prepared for from now on: the fastest, unless a test or a
// benchmark chose another.
static SearchPath chosen_path = fastest_search_path();

// The vector kernel for a path: the cube's single searches take the widest there is.
static SearchPath kernel_of(SearchPath path) {
    return path == search_cube ? widest_kernel() : path;
}

// A search's use of the scratch memory: the colour cube with the keys of its transform;
// or, without the cube, each colour's nearest entry under the prepared rules once it has
// been found (a table holds many blends more than once: half of them, for the example
// palette), with a bit for each colour that tells whether it has been.
struct CubeMemory {
    std::uint8_t cube[cube_cells];
    std::uint16_t keys[cube_chunk_cells];
};
struct FoundMemory {
    std::uint8_t nearest[cube_cells];
    std::uint32_t found[cube_cells / 32];
};
static_assert(sizeof(CubeMemory) <= scratch_size && sizeof(FoundMemory) <= scratch_size);

// The cube was built for the search, and the search still holds the scratch memory.
static bool cube_ready(const NearestSearch* search) {
    return search->cube != nullptr && scratch_held(search->scratch);
}

SearchPath fastest_search_path() {
    return search_cube;
}

bool use_search_path(SearchPath path) {
    if (path != search_plain && path != search_cube && !kernel_runs(path))
        return false;
    chosen_path = path;
    return true;
}

SearchPath current_search_path() {
    return chosen_path;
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

int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour) {
    return nearest_plain(palette, std::min<std::int16_t>(count, palette_entries), colour, default_nearest_rules.excluded);
}

// The prepared points in index order, the first strictly smaller squared distance.
static int nearest_plain_points(const NearestSearch* search, ColourPoint colour) {
    std::int32_t best = INT32_MAX;
    int result = 0;
    for (int e = 0; e < search->planes.count; ++e) {
        const ColourPoint entry = search->entry_points[e];
        const int dx = entry.x - colour.x, dy = entry.y - colour.y, dz = entry.z - colour.z;
        const int distance = dx * dx + dy * dy + dz * dz;
        if (distance < best && !search->rules.nearest.excluded[e]) {
            result = e;
            best = distance;
        }
    }
    return result;
}

// The metrics of coordinates in double precision.
static bool by_coordinates(Metric metric) {
    return metric == metric_lab || metric == metric_oklab || metric == metric_ciede2000;
}

// A colour's coordinates as such a metric takes them: CIELAB, or Oklab, of its DAC
// values or, under rules that take 8 bits, of its 8-bit values.
static void coordinates_of(const NearestRules* rules, PaletteColor colour, double* coordinates) {
    if (rules->metric == metric_oklab) {
        const OklabColour oklab = rules->eight_bit ? oklab_of_eight_bit(colour) : oklab_colour(colour);
        coordinates[0] = oklab.l, coordinates[1] = oklab.a, coordinates[2] = oklab.b;
        return;
    }
    const LabColour lab = rules->eight_bit ? lab_of_eight_bit(colour) : lab_colour(colour);
    coordinates[0] = lab.l, coordinates[1] = lab.a, coordinates[2] = lab.b;
}

// The prepared coordinates in index order, the first strictly smaller distance,
// computed as the kernels compute it.
static int nearest_plain_coordinates(const NearestSearch* search, const double* colour) {
    const bool ciede = search->rules.nearest.metric == metric_ciede2000;
    double best = 0;
    int result = -1;
    for (int e = 0; e < search->planes.count; ++e) {
        if (search->rules.nearest.excluded[e])
            continue;
        const double* entry = search->entry_coordinates[e];
        double distance;
        if (ciede) {
            distance = ciede2000_squared({colour[0], colour[1], colour[2]}, {entry[0], entry[1], entry[2]});
        } else {
            const double dx = entry[0] - colour[0], dy = entry[1] - colour[1], dz = entry[2] - colour[2];
            distance = (dx * dx + dy * dy) + dz * dz;
        }
        if (result < 0 || distance < best) {
            result = e;
            best = distance;
        }
    }
    return result < 0 ? 0 : result;
}

static bool in_range(PaletteColor colour) {
    return (colour.red | colour.green | colour.blue) <= largest_component;
}

static PaletteColor clamped(PaletteColor colour) {
    return {std::min(colour.red, largest_component), std::min(colour.green, largest_component),
            std::min(colour.blue, largest_component)};
}

// A colour as the search takes it: under rules other than the default, its components
// above 63 count as 63, unless the rules take 8 bits.
static PaletteColor as_searched(const NearestSearch* search, PaletteColor colour) {
    return search->default_rules || search->rules.nearest.eight_bit ? colour : clamped(colour);
}

// A colour's point (rgb), the coordinate in which the searched entries spread widest
// first, as x, so that the sorted blocks tell most apart. The order of the coordinates
// changes no distance of whole numbers.
static ColourPoint point_of(const NearestSearch* search, PaletteColor colour) {
    const ColourPoint point = {colour.red, colour.green, colour.blue};
    switch (search->widest_axis) {
    case 1: return {point.y, point.x, point.z};
    case 2: return {point.z, point.y, point.x};
    }
    return point;
}

// The axis of the largest variance of the candidates (the first of equals), computed on
// whole numbers: count x the sum of squares less the square of the sum; with the axes in
// their own order, as point_of gives them while widest_axis is 0.
static std::int16_t axis_of_widest_spread(const NearestSearch* search) {
    std::int64_t sum[3] = {}, squares[3] = {};
    for (int listed = 0; listed < search->candidate_count; ++listed) {
        const ColourPoint point = point_of(search, search->palette.colors[search->candidates[listed]]);
        const std::int64_t coordinates[3] = {point.x, point.y, point.z};
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] += coordinates[axis];
            squares[axis] += coordinates[axis] * coordinates[axis];
        }
    }
    std::int16_t widest = 0;
    std::int64_t widest_spread = -1;
    for (std::int16_t axis = 0; axis < 3; ++axis) {
        const std::int64_t spread = search->candidate_count * squares[axis] - sum[axis] * sum[axis];
        if (spread > widest_spread) {
            widest = axis;
            widest_spread = spread;
        }
    }
    return widest;
}

// The candidates as points sorted by x (the lowest index first among equal x), in
// blocks; the last block filled with places that never win.
static void prepare_points(NearestSearch* search) {
    search->widest_axis = axis_of_widest_spread(search);
    ColourPoint* entry_points = search->entry_points;
    for (int e = 0; e < search->planes.count; ++e)
        entry_points[e] = point_of(search, search->palette.colors[e]);
    const int candidate_count = search->candidate_count;
    std::uint8_t order[palette_entries];
    std::copy(search->candidates, search->candidates + candidate_count, order);
    std::stable_sort(order, order + candidate_count,
                     [entry_points](std::uint8_t a, std::uint8_t b) { return entry_points[a].x < entry_points[b].x; });
    SearchPoints& points = search->points;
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

// Cuts the points order[begin, end) into blocks of coordinate_block: sorted across their
// widest side and halved (the first half whole blocks), until each part is one block;
// each cut is kept as split node `node` (its halves are nodes 2 node + 1 and 2 node + 2).
static void split_into_blocks(const double (*coordinates)[3], std::uint8_t* order, int begin, int end,
                              SearchCoordinates* c, int node) {
    if (end - begin <= coordinate_block)
        return;
    int widest = 0;
    double widest_extent = -1;
    for (int axis = 0; axis < 3; ++axis) {
        const auto [low, high] = std::minmax_element(order + begin, order + end, [&](std::uint8_t a, std::uint8_t b) {
            return coordinates[a][axis] < coordinates[b][axis];
        });
        if (const double extent = coordinates[*high][axis] - coordinates[*low][axis]; extent > widest_extent) {
            widest_extent = extent;
            widest = axis;
        }
    }
    std::sort(order + begin, order + end,
              [&](std::uint8_t a, std::uint8_t b) { return coordinates[a][widest] < coordinates[b][widest]; });
    const int blocks = (end - begin + coordinate_block - 1) / coordinate_block;
    const int middle = begin + (blocks + 1) / 2 * coordinate_block;
    c->split_axis[node] = static_cast<std::int8_t>(widest);
    c->split_value[node] = coordinates[order[middle - 1]][widest];
    split_into_blocks(coordinates, order, begin, middle, c, 2 * node + 1);
    split_into_blocks(coordinates, order, middle, end, c, 2 * node + 2);
}

// The candidates' coordinates in blocks of near points; the last block filled with
// places that never win.
static void prepare_coordinates(NearestSearch* search) {
    for (int e = 0; e < search->planes.count; ++e)
        coordinates_of(&search->rules.nearest, search->palette.colors[e], search->entry_coordinates[e]);
    SearchCoordinates& c = search->coordinates;
    c.ciede2000 = search->rules.nearest.metric == metric_ciede2000;
    const int count = search->candidate_count;
    std::uint8_t order[palette_entries];
    std::copy(search->candidates, search->candidates + count, order);
    if (c.ciede2000)
        std::stable_sort(order, order + count, [search](std::uint8_t a, std::uint8_t b) {
            return search->entry_coordinates[a][0] < search->entry_coordinates[b][0];
        });
    else
        split_into_blocks(search->entry_coordinates, order, 0, count, &c, 0);
    c.blocks = static_cast<std::int16_t>((count + coordinate_block - 1) / coordinate_block);
    for (int place = 0; place < c.blocks * coordinate_block; ++place) {
        const bool filled = place < count;
        // A filling place repeats the last point, so that the block's box stays the points' own.
        const double* point = search->entry_coordinates[order[filled ? place : count - 1]];
        c.first[place] = point[0];
        c.second[place] = point[1];
        c.third[place] = point[2];
        c.index[place] = filled ? order[place] : never_winning_index;
        c.index_value[place] = c.index[place];
        const Ciede2000Colour ciede = ciede2000_colour({point[0], point[1], point[2]});
        c.chroma[place] = ciede.chroma;
        c.unit_a[place] = ciede.unit_a;
        c.unit_b[place] = ciede.unit_b;
    }
    const double* planes[3] = {c.first, c.second, c.third};
    for (int block = 0; block < coordinate_blocks; ++block) {
        if (block >= c.blocks) {
            for (int axis = 0; axis < 3; ++axis)
                c.box_low[axis][block] = c.box_high[axis][block] = 1e150;
            continue;
        }
        const int first = block * coordinate_block, last = first + coordinate_block - 1;
        for (int axis = 0; axis < 3; ++axis) {
            c.box_low[axis][block] = *std::min_element(planes[axis] + first, planes[axis] + last + 1);
            c.box_high[axis][block] = *std::max_element(planes[axis] + first, planes[axis] + last + 1);
        }
    }
    // A group's box holds its real blocks only.
    for (int group = 0; group < block_groups; ++group)
        for (int axis = 0; axis < 3; ++axis) {
            const int first = group * block_group, end = std::clamp<int>(c.blocks, first + 1, first + block_group);
            c.group_low[axis][group] = *std::min_element(c.box_low[axis] + first, c.box_low[axis] + end);
            c.group_high[axis][group] = *std::max_element(c.box_high[axis] + first, c.box_high[axis] + end);
        }
}

static void prepare(NearestSearch* search, const Palette* palette, std::int16_t count, const BlendRules* rules) {
    count = std::clamp<std::int16_t>(count, 0, palette_entries);
    search->path = chosen_path;
    search->kernel = kernel_of(chosen_path);
    search->rules = *rules;
    search->default_rules = is_default_blend(rules);
    search->palette = *palette;
    if (!search->default_rules) {
        for (PaletteColor& entry : search->palette.colors)
            entry = as_searched(search, entry);
        const int components = largest_component_of(&rules->nearest) + 1;
        for (int a = 0; a < components; ++a)
            for (int b = 0; b < components; ++b)
                search->blend_components[a][b] = blended_component(rules, a, b);
    }
    search->widest_axis = 0;
    SearchPlanes& planes = search->planes;
    planes.count = count;
    search->candidate_count = 0;
    search->count_in_range = true;
    search->entries_in_range = true;
    for (int e = 0; e < palette_entries; ++e) {
        const bool searched = e < count && !rules->nearest.excluded[e];
        const PaletteColor entry = search->palette.colors[e];
        planes.red[e] = searched ? entry.red : 0xFF;
        planes.green[e] = searched ? entry.green : 0xFF;
        planes.blue[e] = searched ? entry.blue : 0xFF;
        planes.index[e] = static_cast<std::uint8_t>(e);
        // In 8 bits no entry is in the range of the byte-plane kernels and the cube.
        const bool in_kernel_range = in_range(entry) && !rules->nearest.eight_bit;
        search->entries_in_range = search->entries_in_range && in_kernel_range;
        if (e < count)
            search->count_in_range = search->count_in_range && in_kernel_range;
        if (searched)
            search->candidates[search->candidate_count++] = static_cast<std::uint8_t>(e);
    }
    if (rules->nearest.metric == metric_rgb && search->candidate_count > 0)
        prepare_points(search);
    if (by_coordinates(rules->nearest.metric) && search->candidate_count > 0)
        prepare_coordinates(search);
    search->scratch = 0;
    search->cube = nullptr;
    search->found = nullptr;
}

// The nearest prepared point to a colour's point (rgb); 0 when every entry is excluded.
static int nearest_point(const NearestSearch* search, ColourPoint point) {
    if (search->candidate_count == 0)
        return 0;
    return search->path == search_plain ? nearest_plain_points(search, point)
                                        : nearest_in_points(search->kernel, &search->points, point);
}

// The nearest prepared entry to a colour's coordinates (lab, oklab, ciede2000); 0 when
// every entry is excluded.
static int nearest_coordinates(const NearestSearch* search, const double* colour) {
    if (search->candidate_count == 0)
        return 0;
    return search->path == search_plain ? nearest_plain_coordinates(search, colour)
                                        : nearest_in_coordinates(search->kernel, &search->coordinates, colour);
}

// The nearest prepared entry to a colour (clamped already under rules other than the
// default ones); 0 when every entry is excluded.
static int nearest_prepared(const NearestSearch* search, PaletteColor colour) {
    if (by_coordinates(search->rules.nearest.metric)) {
        double coordinates[3];
        coordinates_of(&search->rules.nearest, colour, coordinates);
        return nearest_coordinates(search, coordinates);
    }
    if (search->rules.nearest.metric == metric_rgb)
        return nearest_point(search, point_of(search, colour));
    if (search->candidate_count == 0)
        return 0;
    if (search->path != search_plain && search->count_in_range && in_range(colour))
        return nearest_in_planes(search->kernel, &search->planes, colour);
    return nearest_plain(&search->palette, search->planes.count, colour, search->rules.nearest.excluded);
}

void prepare_nearest_search(NearestSearch* search, const Palette* palette, std::int16_t count,
                            const NearestRules* rules) {
    BlendRules blend = default_blend_rules;
    blend.nearest = *rules;
    prepare(search, palette, count, &blend);
}

int nearest_of(NearestSearch* search, PaletteColor colour) {
    return nearest_prepared(search, as_searched(search, colour));
}

void prepare_blend_search(NearestSearch* search, const Palette* palette, std::int16_t count, const BlendRules* rules) {
    prepare(search, palette, count, rules);
    if (search->path != search_cube || rules->nearest.metric != metric_l1 || !search->count_in_range ||
        search->candidate_count == 0)
        return;
    auto* memory = new (take_scratch(&search->scratch)) CubeMemory;
    build_color_cube(&search->palette, search->candidates, search->candidate_count, search->kernel, memory->cube,
                     memory->keys);
    search->cube = memory;
    // Rows of entries outside 0-63 would leave the cube: they are searched mix by mix.
    if (search->entries_in_range)
        for (int e = 0; e < palette_entries; ++e) {
            const PaletteColor entry = search->palette.colors[e];
            search->cube_halves[e] = cube_cell({static_cast<std::uint8_t>(entry.red / 2),
                                                static_cast<std::uint8_t>(entry.green / 2),
                                                static_cast<std::uint8_t>(entry.blue / 2)});
            search->cube_odd_bits[e] = cube_cell({static_cast<std::uint8_t>(entry.red & 1),
                                                  static_cast<std::uint8_t>(entry.green & 1),
                                                  static_cast<std::uint8_t>(entry.blue & 1)});
        }
}

// The blend of row colour r and column colour c under rules other than the default.
static PaletteColor blend_of(const NearestSearch* search, std::int16_t r, std::int16_t c) {
    const PaletteColor a = search->palette.colors[r], b = search->palette.colors[c];
    const auto& components = search->blend_components;
    return {components[a.red][b.red], components[a.green][b.green], components[a.blue][b.blue]};
}

// results[k] = the nearest entry to blends[k], for k = 0 to count - 1. Without the cube,
// colours found before are looked up; the others are all converted to points first and
// searched after, so that the conversions overlap rather than wait for each search.
static void nearest_of_blends(NearestSearch* search, const PaletteColor* blends, int count, std::uint8_t* results) {
    // Colours of 8 bits have no cell in the memory of colours found.
    if (search->rules.nearest.eight_bit) {
        for (int k = 0; k < count; ++k)
            results[k] = static_cast<std::uint8_t>(nearest_prepared(search, blends[k]));
        return;
    }
    if (cube_ready(search)) {
        const std::uint8_t* cube = search->cube->cube;
        for (int k = 0; k < count; ++k)
            results[k] = cube[cube_cell(blends[k])];
        return;
    }
    if (search->found == nullptr || !scratch_held(search->scratch)) {
        search->found = new (take_scratch(&search->scratch)) FoundMemory;
        std::fill(search->found->found, search->found->found + cube_cells / 32, 0u);
        search->cube = nullptr;
    }
    std::uint8_t* found_nearest = search->found->nearest;
    std::uint32_t* found = search->found->found;
    std::uint8_t unknown[palette_entries];
    int unknown_count = 0;
    // Without a branch: half the blends are known, in no order a branch could foresee.
    for (int k = 0; k < count; ++k) {
        const int cell = cube_cell(blends[k]);
        results[k] = found_nearest[cell];
        unknown[unknown_count] = static_cast<std::uint8_t>(k);
        unknown_count += (found[cell >> 5] >> (cell & 31) & 1) ^ 1;
    }
    const Metric metric = search->rules.nearest.metric;
    const bool by_points = metric == metric_rgb;
    ColourPoint unknown_points[palette_entries];
    double unknown_coordinates[palette_entries][3];
    if (by_points)
        for (int u = 0; u < unknown_count; ++u)
            unknown_points[u] = point_of(search, blends[unknown[u]]);
    if (by_coordinates(metric)) {
        PaletteColor eight_bit[palette_entries];
        for (int u = 0; u < unknown_count; ++u)
            eight_bit[u] = eight_bit_colour(blends[unknown[u]]);
        coordinates_of_eight_bit_colours(metric == metric_oklab, eight_bit, unknown_count, search->kernel == search_avx2,
                                         unknown_coordinates);
    }
    for (int u = 0; u < unknown_count; ++u) {
        const int k = unknown[u];
        const int cell = cube_cell(blends[k]);
        found_nearest[cell] = static_cast<std::uint8_t>(by_points                ? nearest_point(search, unknown_points[u])
                                                        : by_coordinates(metric) ? nearest_coordinates(search, unknown_coordinates[u])
                                                                                 : nearest_prepared(search, blends[k]));
        found[cell >> 5] |= 1u << (cell & 31);
        results[k] = found_nearest[cell];
    }
}

void nearest_of_row_mixes(NearestSearch* search, std::int16_t row, std::uint8_t* results) {
    if (!search->default_rules) {
        PaletteColor blends[palette_entries];
        for (std::int16_t j = 0; j < row; ++j)
            blends[j] = blend_of(search, row, j);
        nearest_of_blends(search, blends, row, results);
        return;
    }
    if (cube_ready(search) && search->entries_in_range) {
        const std::uint8_t* cube = search->cube->cube;
        const std::int32_t half_a = search->cube_halves[row];
        const std::int32_t odd_a = search->cube_odd_bits[row];
        for (std::int16_t j = 0; j < row; ++j)
            results[j] = cube[half_a + search->cube_halves[j] + (odd_a & search->cube_odd_bits[j])];
        return;
    }
    const PaletteColor a = search->palette.colors[row];
    for (std::int16_t j = 0; j < row; ++j)
        results[j] = static_cast<std::uint8_t>(nearest_prepared(search, mix_of(a, search->palette.colors[j])));
}

void nearest_of_column_mixes(NearestSearch* search, std::int16_t column, std::uint8_t* results) {
    if (search->default_rules) {
        nearest_of_row_mixes(search, column, results);
        return;
    }
    PaletteColor blends[palette_entries];
    for (std::int16_t j = 0; j < column; ++j)
        blends[j] = blend_of(search, j, column);
    nearest_of_blends(search, blends, column, results);
}

std::uint8_t nearest_of_own_mix(NearestSearch* search, std::int16_t i) {
    if (!diagonal_is_searched(&search->rules))
        return static_cast<std::uint8_t>(i);
    const PaletteColor blend = blend_of(search, i, i);
    std::uint8_t result;
    nearest_of_blends(search, &blend, 1, &result);
    return result;
}

void search_table_step(NearestSearch* search, std::int16_t i, TableStep* step) {
    nearest_of_row_mixes(search, i, step->below);
    if (blend_is_symmetric(&search->rules)) {
        step->above = step->below;
    } else {
        nearest_of_column_mixes(search, i, step->columns);
        step->above = step->columns;
    }
    step->diagonal = nearest_of_own_mix(search, i);
}
