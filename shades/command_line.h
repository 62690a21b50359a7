// shademaps' command line: the options, anywhere among the palette's name and,
// optionally, the output's (options/command_options.h).
#pragma once

#include <cstdint>
#include <string>

#include "colour/blend_rules.h"
#include "mapdata/map_types.h"
#include "palette/palette_options.h"
#include "wad/wad_file.h"

// The most maps one run makes: a map per level.
constexpr std::int16_t largest_level_count = 256;

enum class ShadeFormat { text, raw, palette_data, c, wad };

// An engine's own maps, made instead of the fades.
enum class ShadePreset {
    none,
    doom,  // the 34 maps of a Doom COLORMAP
};

// The lump a WAD holds the maps in unless --lump names another.
constexpr char default_maps_lump[] = "COLORMAP";

struct ShadeSettings {
    std::int16_t levels;      // maps to make, 1 to largest_level_count
    PaletteColor target;      // what the maps fade to, in DAC units
    const char* target_given; // the colour as --to named it; nullptr when it did not
    ShadeFormat format;
    const char* palette_name;
    const char* output_name;
    PaletteReadOptions palette_options;  // --palette, --six-bit
    NearestRules nearest;                // --metric, --exclude: what the fades' nearest means
    const char* report_name;             // --report, or nullptr
    const char* picture_name;            // --report-picture, or nullptr
    const char* c_name;                  // --name: the C header's arrays, or nullptr
    std::string options_given;           // the options, for the C header's comment
    PaletteColor target_in_8_bits;       // the target as --to gave it, for the engines' maps
    ShadePreset preset;
    char lump_name[lump_name_length + 1];  // --lump, or "" for default_maps_lump
    const char* compare_name;              // --compare, or nullptr
};

// Reads the options and names into *settings: true to go on with a run; false when the
// program is done, with its exit status in *exit_status: 0 after --help or --version, 1
// after a mistake, told in one line on standard error. Names beyond the second are
// ignored, with a line on standard error.
bool read_shademaps_command_line(int argc, char** argv, ShadeSettings* settings, int* exit_status);
