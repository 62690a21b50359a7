// What the builder's tests share: streams over strings, a fresh emulated PC and display
// for every test, builds on streams, and a check of blend tables by their definition.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "builder/builder_options.h"
#include "display/display.h"
#include "tests/support/files.h"
#include "tests/support/palette_fixtures.h"

// A temporary stream holding `text`, positioned at its start.
std::FILE* stream_holding(const std::string& text);
// Everything written to `stream` so far.
std::string stream_contents(std::FILE* stream);

// Checks `table` against the definition: [r][r] = r, symmetry, and every other entry the
// lowest index at the smallest distance from the mix of its row and column colours.
void expect_blend_table(const Palette& palette, int n, const Table& table);

// Starts every test from a powered-on PC, a display layer as at program start and the
// default options for its runs.
class BuilderTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The PC powered on and the display layer as at program start once more, for another
    // run in the same test; the options stay as they are.
    void restart_machine();

    BuilderCommand command;
};

// One build in-process on streams, the display layer initialised first as glazemix does.
class BlendTableBuild : public BuilderTest {
protected:
    void SetUp() override;
    // Builds from a stream holding `source` by the test's options; what the build wrote,
    // its result in *result.
    std::string build(const std::string& source, int* result = nullptr);
};

// What report_build_problem tells for the palette "p.txt" and the output "p.map".
std::string reported_build_problem();

// Asymmetric and many-coloured: every channel differs from the others in every entry,
// so a swapped channel, row or column shows.
extern const std::vector<Color8> test_colors;
