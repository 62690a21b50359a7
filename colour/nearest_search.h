// Nearest-colour search: which of the first `count` palette entries lies closest to a
// colour, the lowest index among equals. By default closest means the smallest sum of
// absolute component differences; rules (blend_rules.h) may choose another metric and
// exclude entries. Every way of searching below gives that one result, bit for bit;
// they differ only in speed. The vector searches are chosen at run time from what the
// CPU offers.
//
// A palette is prepared once into a NearestSearch that the caller holds and passes to
// every search of it: a search uses what it was prepared with and nothing else.
#pragma once

#include <cstdint>

#include "colour/blend_rules.h"
#include "colour/search_layouts.h"
#include "mapdata/map_types.h"
#include "mapdata/scratch_memory.h"

// Ways of searching, slowest first.
enum SearchPath : std::int16_t {
    search_plain,  // one entry after another
    search_sse2,   // 16 entries a step (x86-64 only)
    search_avx2,   // 32 entries a step (x86-64 with AVX2 only)
    search_cube,   // blend rows by the l1 metric: a lookup in a precomputed colour cube; else the widest above
};

// The fastest path: search_cube, which every machine runs.
SearchPath fastest_search_path();
// True when this machine runs `path`, which searches prepared from now on then take;
// false when it cannot, and nothing changes. For tests and benchmarks; the programs keep
// the fastest.
bool use_search_path(SearchPath path);
SearchPath current_search_path();

// The search's own use of the scratch memory (nearest_search.cpp).
struct CubeMemory;
struct FoundMemory;

// One palette prepared for searching under one set of rules, by the path in use when it
// was prepared. The fields are the search's own: a caller holds the record and passes
// it, and reads nothing in it. What a metric or a path needs of its own is kept here,
// beside the rest.
struct NearestSearch {
    SearchPath path;
    SearchPath kernel;  // the vector kernel of path: the widest there is for the cube
    // The entries as searched (under rules other than the default, components above 63
    // count as 63), all 256 of them, and the rules.
    Palette palette;
    BlendRules rules;
    bool default_rules;     // the default rules: the palette searched as given
    bool count_in_range;    // every component of the entries searched lies in 0-63
    bool entries_in_range;  // every component of all 256 entries does
    // The entries not excluded among those searched, in index order.
    std::uint8_t candidates[palette_entries];
    std::int16_t candidate_count;
    // l1: the entries searched, the first planes.count, as byte planes.
    SearchPlanes planes;
    // Each entry's cube cell with every component halved, rounded down, and the halves'
    // lost low bits in the same places: the 50 % mix of a and b lies in cell
    // cube_halves[a] + cube_halves[b] + (cube_odd_bits[a] & cube_odd_bits[b]).
    std::int32_t cube_halves[palette_entries];
    std::int32_t cube_odd_bits[palette_entries];
    // In the scratch memory, trusted only while the lease still holds it: the colour
    // cube of the prepared entries, or the colours found so far.
    ScratchLease scratch;
    CubeMemory* cube;
    FoundMemory* found;
    // rgb: the candidates as points, the coordinate of their widest spread first, by
    // index for the plain search and sorted for the kernels.
    std::int16_t widest_axis;
    ColourPoint entry_points[palette_entries];
    SearchPoints points;
    // lab, oklab, ciede2000: the entries' coordinates by index for the plain search, and
    // the candidates' sorted for the kernels.
    double entry_coordinates[palette_entries][3];
    SearchCoordinates coordinates;
    // [a][b]: the blended component of a and b under rules other than the default, for
    // components of the rules' precision.
    std::uint8_t blend_components[256][256];
};

// Index of the entry among the first `count` nearest to `colour` by the default rules,
// the lowest index among equals, found entry by entry: what every search here must
// find. 0 when count is 0 or less; counts above 256 search the 256 entries there are.
int nearest_color(const Palette* palette, std::int16_t count, PaletteColor colour);

// Prepares into *search the first `count` entries of `palette` (0 to 256: other counts
// are taken to the nearest of those) for single colours under `rules` (other than with
// the default rules, components above 63 count as 63)...
void prepare_nearest_search(NearestSearch* search, const Palette* palette, std::int16_t count,
                            const NearestRules* rules);
// ...then the index nearest to `colour` as nearest_color gives it under those rules:
// the entry nearest by their metric among those not excluded; 0 when none is left.
int nearest_of(NearestSearch* search, PaletteColor colour);

// For a whole blend table: prepares as above, for the blends of `rules` (the 50 % mix of
// default_blend_rules by default), also for rows of entries from `count` on, which are
// blended as the palette holds them but never chosen...
void prepare_blend_search(NearestSearch* search, const Palette* palette, std::int16_t count,
                          const BlendRules* rules = &default_blend_rules);
// ...then results[j], for j = 0 to row - 1, receives entry [row][j]: the index nearest
// to the blend of row colour `row` and column colour j (by default each component their
// sum halved, rounded down), exactly as nearest_of gives it. 0 <= row < 256.
void nearest_of_row_mixes(NearestSearch* search, std::int16_t row, std::uint8_t* results);
// results[j], for j = 0 to column - 1, receives entry [j][column]. 0 <= column < 256.
void nearest_of_column_mixes(NearestSearch* search, std::int16_t column, std::uint8_t* results);
// Entry [i][i]: i itself for a mix, which keeps its diagonal; else the nearest to the
// blend of colour i with itself.
std::uint8_t nearest_of_own_mix(NearestSearch* search, std::int16_t i);

// What row i adds to a blend table: the square of rows and columns 0 to i is filled by
// cells [i][j] below the diagonal and [j][i] above it for j < i, which for a symmetric
// table are one search stored twice, and by [i][i]. A row's searches all come first;
// then its cells can be stored in column order.
struct TableStep {
    std::uint8_t below[palette_entries];    // [i][j]
    std::uint8_t columns[palette_entries];  // [j][i] of a table that is not symmetric
    const std::uint8_t* above;              // [j][i]: `columns`, or `below` for a symmetric table
    std::uint8_t diagonal;                  // [i][i]
};
void search_table_step(NearestSearch* search, std::int16_t i, TableStep* step);
