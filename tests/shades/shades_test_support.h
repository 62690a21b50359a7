// What shademaps' tests share: a scratch directory per test, runs of the program's entry
// in-process and of the built programs, palettes given in 8-bit units, and the plain
// definitions the maps and the blend table are checked against.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/map_types.h"
#include "tests/support/files.h"
#include "tests/support/palette_fixtures.h"

// Few colours, every channel different from the others in every entry, so that a
// swapped channel shows; colour 5 repeats colour 1, so that the lowest index must win.
extern const std::vector<Color8> asymmetric_colors;

// Map `level` of `levels` for all 256 indexes, computed from the formula alone.
std::vector<int> plain_fade_map(const Palette& palette, int count, PaletteColor target, int level, int levels);

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// shademaps' entry called in-process with `arguments`, its standard output and error
// captured.
Outcome run_shademaps(const std::vector<std::string>& arguments);
// A built program run in `directory` with `arguments`, standard input /dev/null,
// headless and without the test's other VGA_* settings.
Outcome run_program(const std::string& program, const std::string& directory,
                    const std::vector<std::string>& arguments);

class ShadesTest : public testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.path(name); }
    // The palette file of `colors` in the scratch directory; its path.
    std::string write_palette(const std::vector<Color8>& colors, const std::string& name = "pal.txt") const;

    ScratchDirectory scratch;
};
