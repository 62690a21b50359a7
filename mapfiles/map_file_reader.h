// The files mapview shows the maps of. A file named on the command line is told apart by
// its content as the palette readers tell palettes apart, never by its name: a WAD by its
// signature (its last PLAYPAL, COLORMAP and TRANMAP lumps); text, the shade map file;
// then by their sizes, a palette data file (768 + 2 + S x 256 + 65,536 bytes: palette,
// shade tables, blend table) and raw maps (M x 256 bytes, shown in the palette
// --palette-file names).
// "PALETTE.MAP", read when no file is named, is the shade map file, as it always was.
#pragma once

#include <cstdio>

#include "mapdata/map_types.h"
#include "palette/palette_bytes.h"
#include "palette/palette_options.h"

// Which map file is shown, and in which palette: what mapview's command line chooses.
struct MapFileChoice {
    const char* shade_map_file;  // nullptr: "PALETTE.MAP" in the current directory
    const char* palette_file;    // the palette to show the maps in; nullptr: the file's own
    PaletteReadOptions palette;  // how that palette, or the file's own (a WAD's), is read
};

constexpr MapFileChoice default_map_file_choice{nullptr, nullptr, default_palette_read_options};

// The most bytes a map file is read to: a WAD with a game's music and levels.
constexpr std::size_t largest_map_file = std::size_t{512} << 20;

// What a map file gave.
enum class MapFileRead {
    refused,        // nothing loaded; the problem is noted (map_problem.h)
    maps,           // the palette and maps; the blend table is the current directory's
    maps_and_table  // the file brings its blend table too (loaded, or its problem noted)
};

// Opens the map file `choice` names, and its palette file, and reads them as
// read_map_file does. A file that cannot be opened, or is not a regular file, is noted
// (map_files.h) and refused; when it is the map file, the set's counts are 0 and it has
// no maps, its palette as it was.
MapFileRead read_chosen_map_file(const MapFileChoice* choice, ShadeMapSet* set, BlendTable* table);

// Reads the regular file `stream`, called `name`, into `set` and, when it brings one,
// `table`, with the palette `choice` asks for: the file's own, or that of its
// --palette-file, opened as `palette_stream` (nullptr without one). Palettes of 8 bits
// are taken to DAC units.
MapFileRead read_map_file(std::FILE* stream, const char* name, std::FILE* palette_stream, const MapFileChoice* choice,
                          ShadeMapSet* set, BlendTable* table);

// The same for the file's bytes, already read in full from `stream`, which a shade map
// file is read from again.
MapFileRead read_map_bytes(const PaletteBytes* file, std::FILE* stream, const char* name, std::FILE* palette_stream,
                           const MapFileChoice* choice, ShadeMapSet* set, BlendTable* table);
