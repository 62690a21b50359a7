// shademaps' command line: options first, then the palette's name and, optionally, the
// output's. Options are long ones, written --name=value or --name value; "--" ends them.
#pragma once

#include <cstdint>

#include "colour/blend_rules.h"
#include "mapdata/map_types.h"
#include "palette/palette_options.h"

// The most maps one run makes: a map per level.
constexpr std::int16_t largest_level_count = 256;

enum class ShadeFormat { text, raw, palette_data };

struct ShadeSettings {
    std::int16_t levels;      // maps to make, 1 to largest_level_count
    PaletteColor target;      // what the maps fade to, in DAC units
    ShadeFormat format;
    const char* palette_name;
    const char* output_name;
    PaletteReadOptions palette_options;  // --palette, --six-bit
    NearestRules nearest;                // --metric, --exclude: what the fades' nearest means
};

// What the command line asked for; read_shademaps_command_line fills it.
extern ShadeSettings shade_settings;

// Reads the options and names into shade_settings: -1 to go on with a run; 0 when the
// program is done, with its exit status in *exit_status: 0 after --help or --version, 1
// after a mistake, told in one line on standard error.
int read_shademaps_command_line(int argc, char** argv, int* exit_status);
