// What the builder's tests share: streams over strings, a fresh emulated PC and display
// for every test, builds on streams, and a check of blend tables by their definition.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/display.h"
#include "tests/support/files.h"

// A temporary stream holding `text`, positioned at its start.
std::FILE* stream_holding(const std::string& text);
// Everything written to `stream` so far.
std::string stream_contents(std::FILE* stream);

// A palette given as 8-bit components, the way a source palette file lists them.
struct Color8 {
    int red, green, blue;
};
// The source palette file text for `colors`: the count, then one "R G B" line each.
std::string source_palette_text(const std::vector<Color8>& colors);
// The same colours in DAC units, black from the count on.
Palette dac_palette(const std::vector<Color8>& colors);

// A table read back from a blend table file's entries (header skipped).
using Table = std::vector<std::vector<int>>;
Table table_from_file(const std::string& file, int n);

// Checks `table` against the definition: [r][r] = r, symmetry, and every other entry the
// lowest index at the smallest distance from the mix of its row and column colours.
void expect_blend_table(const Palette& palette, int n, const Table& table);

// Starts every test from a powered-on PC, a display layer as at program start and the
// default options, and leaves the default options behind.
class BuilderTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The PC powered on and the display layer as at program start once more, for another
    // run in the same test; the options stay as they are.
    void restart_machine();
};

// One build in-process on streams, the display layer initialised first as glazemix does.
class BlendTableBuild : public BuilderTest {
protected:
    void SetUp() override;
    // Builds from a stream holding `source`; what the build wrote, its result in *result.
    std::string build(const std::string& source, int* result = nullptr);
};

// What report_build_problem tells for the palette "p.txt" and the output "p.map".
std::string reported_build_problem();

// Asymmetric and many-coloured: every channel differs from the others in every entry,
// so a swapped channel, row or column shows.
extern const std::vector<Color8> test_colors;
