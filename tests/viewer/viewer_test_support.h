// What the viewer's tests share: a fresh emulated PC and a scratch directory as the
// current directory for every test, with all map data and the frame buffer released
// at its end, and writers of the two map files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

// The numbers of a "PALETTE.MAP", as the test means them; to_text lays them out.
struct ShadeMapFile {
    int color_count = 0;
    int map_count = 0;
    std::vector<int> palette;            // 3 x color_count numbers
    std::vector<std::vector<int>> maps;  // map_count maps of color_count numbers
};

// One line per colour and per map, LF line ends.
std::string to_text(const ShadeMapFile& file);
// A file of `colors` colours that all differ and are not black, and `maps` maps whose
// entries all differ from their neighbours'; entry 0 of the palette is not black either.
ShadeMapFile many_colored_file(int colors, int maps);

// A complete "GLAZEMIX.MAP" of size n whose entry [r][c] is (r * 7 + c) % n.
void write_blend_table(int n);

// Map files in bytes, as engines keep them: `count` maps of 256 bytes whose entries all
// differ from their neighbours'; 8-bit palettes one after another, many components
// above 63; a 256 x 256 blend table; a palette data file of 6-bit colours, `maps` shade
// tables and blend_bytes().
std::string byte_maps(int count);
std::string playpal(int palettes);
std::string blend_bytes();
std::string palette_data(int maps);
// 8-bit components in DAC units, as the viewer shows them: each divided by 4.
std::string dac_units(const std::string& eight_bit);

// Runs the built mapview in the current directory with `arguments`, headless, with
// keystrokes from the script `keys`, standard input at its end and the screen left in
// "out.png"; the accesses to the emulated PC traced in "trace.txt".
ChildEnd run_mapview_process(const std::string& keys, const std::vector<std::string>& arguments = {});

// Messages the map loaders noted, as report_map_problems prints them.
std::string reported_map_problems();

class ViewerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScratchDirectory scratch;

private:
    std::filesystem::path previous_directory;
};
