// The nearest-colour search in its several forms, and the choice among them.
//
// The plain search visits the entries in order and keeps the first strictly smaller
// distance. The vector kernels (nearest_kernels.h) reach the same entry through
// distance x 256 + index keys. The colour cube (color_cube.cpp) answers a whole blend
// table: it holds every colour's nearest entry, so each mix is one lookup. The kernels
// and the cube need every component in 0-63, as the source palette reader delivers
// them; anything else goes to the plain search.
#include "colour/nearest_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "colour/color_cube.h"
#include "colour/nearest_kernels.h"

constexpr std::uint8_t largest_component = 63;

// The vector kernel for a path: the cube's single searches take the widest there is.
static SearchPath kernel_of(SearchPath path) {
    return path == search_cube ? widest_kernel() : path;
}

static SearchPath active_path = fastest_search_path();
static SearchPath active_kernel = kernel_of(active_path);

// The palette last prepared: its first `planes.count` entries, as planes and as given.
static SearchPlanes planes;
static Palette prepared_palette;
static bool prepared_in_range;  // every prepared component lies in 0-63

static bool cube_ready;
// Each entry's cube cell with every component halved, rounded down, and the halves'
// lost low bits in the same places. The mix of a and b lies in cell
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

static int nearest_plain(const Palette* palette, std::int16_t count, PaletteColor colour) {
    std::int16_t best = 0x7FFF;
    int result = 0;
    for (std::int16_t e = 0; e < count; ++e) {
        const PaletteColor entry = palette->colors[e];
        const auto distance = static_cast<std::int16_t>(std::abs(colour.red - entry.red) +
                                                        std::abs(colour.green - entry.green) +
                                                        std::abs(colour.blue - entry.blue));
        if (distance < best) {
            result = e;
            best = distance;
        }
    }
    return result;
}

static bool in_range(PaletteColor colour) {
    return (colour.red | colour.green | colour.blue) <= largest_component;
}

static void prepare_planes(const Palette* palette, std::int16_t count) {
    prepared_palette = *palette;
    planes.count = count;
    prepared_in_range = true;
    for (int e = 0; e < palette_entries; ++e) {
        const bool searched = e < count;
        const PaletteColor entry = palette->colors[e];
        planes.red[e] = searched ? entry.red : 0xFF;
        planes.green[e] = searched ? entry.green : 0xFF;
        planes.blue[e] = searched ? entry.blue : 0xFF;
        planes.index[e] = static_cast<std::uint8_t>(e);
        prepared_in_range = prepared_in_range && (!searched || in_range(entry));
    }
}

// The nearest prepared entry; planes.count is at least 1.
static int nearest_prepared(PaletteColor colour) {
    if (active_path != search_plain && prepared_in_range && in_range(colour))
        return nearest_in_planes(active_kernel, &planes, colour);
    return nearest_plain(&prepared_palette, planes.count, colour);
}

int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour) {
    if (count <= 0)
        return 0;
    count = std::min<std::int16_t>(count, palette_entries);
    if (active_path == search_plain)
        return nearest_plain(palette, count, colour);
    // Many calls for one palette are the rule: prepare it once.
    if (count != planes.count ||
        std::memcmp(palette->colors, prepared_palette.colors, sizeof(PaletteColor) * static_cast<unsigned>(count)) != 0) {
        prepare_planes(palette, count);
        cube_ready = false;
    }
    return nearest_prepared(colour);
}

void prepare_blend_search(const Palette* palette, std::int16_t count) {
    count = std::clamp<std::int16_t>(count, 0, palette_entries);
    prepare_planes(palette, count);
    cube_ready = false;
    if (active_path == search_cube && prepared_in_range && count > 0) {
        build_color_cube(&prepared_palette, count, active_kernel);
        for (int e = 0; e < count; ++e) {
            const PaletteColor entry = prepared_palette.colors[e];
            cube_halves[e] = cube_cell({static_cast<std::uint8_t>(entry.red / 2), static_cast<std::uint8_t>(entry.green / 2),
                                        static_cast<std::uint8_t>(entry.blue / 2)});
            cube_odd_bits[e] = cube_cell({static_cast<std::uint8_t>(entry.red & 1), static_cast<std::uint8_t>(entry.green & 1),
                                          static_cast<std::uint8_t>(entry.blue & 1)});
        }
        cube_ready = true;
    }
}

// The mix of two entries: each component their sum halved, rounded down.
static PaletteColor mix_of(PaletteColor a, PaletteColor b) {
    return {static_cast<std::uint8_t>((a.red + b.red) / 2), static_cast<std::uint8_t>((a.green + b.green) / 2),
            static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
}

void nearest_of_row_mixes(std::int16_t row, std::uint8_t* results) {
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
