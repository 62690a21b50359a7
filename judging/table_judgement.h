// How well a blend table or a set of shade maps serves: for every cell, how far the
// colour chosen lies from the colour the cell stands for (its ideal colour: the blend or
// fade as the rules compute it, before any search), by CIEDE2000, whatever metric chose
// it; with the palette's duplicate colours and the colours no cell chooses.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/blend_rules.h"
#include "colour/engine_rules.h"
#include "mapdata/map_types.h"

// The cells of a report's list of worst ones.
constexpr int worst_cells_listed = 10;

// Mean, median (of an even count the mean of the two middle values), 95th percentile
// (the smallest value that at least 95 % of the cells do not exceed) and largest error.
struct ErrorFigures {
    long cells;
    double mean, median, p95, max;
};

// A colour in 8-bit units a component, unrounded: the ideal colour of a cell or an entry.
// Whole numbers under the blend and fade rules at either precision; under the engines'
// rules (engine_rules.h) fractions of 4096ths or 32nds, as they search for them.
struct IdealColour {
    double red, green, blue;
};

inline IdealColour ideal_of_eight_bit(PaletteColor c) {
    return {static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue)};
}
// Of a colour in DAC units, as the DAC shows it.
IdealColour ideal_of_dac(PaletteColor c);
// Of a colour of components q / 2^shift.
IdealColour ideal_of_scaled(ScaledColour c, int shift);

struct CellJudgement {
    std::int16_t row, column;
    std::uint8_t chosen;  // the table's entry
    IdealColour ideal;    // the blend
    double delta_e;       // CIEDE2000 between the ideal colour and the chosen entry's
};

struct TableJudgement {
    std::int16_t size;  // N of the N x N table
    bool symmetric;     // [r][c] = [c][r] by the rules: the worst list names each pair once
    ErrorFigures figures;
    // Worst first; of equal errors the first in row order. Of a symmetric table each
    // pair once, as the cell below the diagonal.
    std::vector<CellJudgement> worst;
    std::vector<int> never_chosen;             // indexes no cell off the diagonal holds
    std::vector<std::vector<int>> duplicates;  // indexes of one colour, each list in order
    std::vector<double> errors;                // every cell's error, row after row
};

// Judges `table` (size x size, made by `rules` from the first `size` entries of
// `palette`, whose colours are in 8 bits under rules that take 8 bits, else in DAC units).
TableJudgement judge_blend_table(const Palette* palette, const BlendRules* rules, const BlendTable* table);
// Judges an engine's translucency map (256 x 256), made by `boom` (prepared for the
// palette in 8 bits); its ideal colours are the unrounded mixes.
TableJudgement judge_boom_table(const BoomTranslucency* boom, const BlendTable* table);

struct MapJudgement {
    double mean, max;
    int distinct;  // different indexes among the map's entries for the palette's colours
};

struct MapsJudgement {
    std::int16_t maps, colours;
    std::vector<MapJudgement> per_map;
    ErrorFigures figures;       // over every entry of every map
    std::vector<double> errors;  // maps x colours, map after map
};

// Judges the first `levels` of `maps` against `ideals` (entry i of map k chosen for the
// colour ideals[k][i], colour i faded k/levels of the way to the target), over the
// palette's own `count` colours: the entries past them fade padding, not colours. The
// palette's colours are in 8 bits when `eight_bit`, else in DAC units.
MapsJudgement judge_shade_maps(const Palette* palette, bool eight_bit, std::int16_t count, std::int16_t levels,
                               const std::uint8_t (*maps)[palette_entries], const IdealColour (*ideals)[palette_entries]);

// The figures of a list of errors.
ErrorFigures error_figures(std::vector<double> errors);
