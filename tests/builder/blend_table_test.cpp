// The nearest-colour search, the blend table build and the file it writes.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "builder/blend_table_builder.h"
#include "mapdata/blend_table_writer.h"
#include "builder/build_problem.h"
#include "colour/nearest_search.h"
#include "display/display_builder.h"
#include "emupc/emupc_testing.h"
#include "test_support.h"

namespace {

TEST(NearestColor, SearchesTheFirstCountEntries) {
    Palette palette{};
    palette.colors[0] = {0, 0, 0};
    palette.colors[1] = {63, 63, 63};
    palette.colors[2] = {10, 20, 30};
    palette.colors[3] = {30, 20, 10};
    palette.colors[4] = {12, 20, 30};
    palette.colors[5] = {10, 20, 30};  // same as entry 2
    const struct {
        PaletteColor colour;
        std::int16_t count;
        int nearest;
    } cases[] = {
        {{31, 31, 31}, 2, 0},    // 93 from black, 96 from white
        {{32, 32, 32}, 2, 1},    // 96 from black, 93 from white
        {{10, 20, 30}, 6, 2},    // exact, and the lower of two equal entries
        {{11, 20, 30}, 6, 2},    // 1 from entries 2 and 4: the lower wins
        {{12, 20, 30}, 4, 2},    // entry 4 is no candidate with count 4
        {{12, 20, 30}, 5, 4},
        {{30, 20, 11}, 6, 3},    // each channel compared with its own
        {{63, 63, 63}, 1, 0},    // one candidate: always entry 0
        {{63, 63, 63}, 0, 0},
        {{63, 63, 63}, -5, 0},
        {{0, 0, 0}, 256, 0},     // entries from 6 on are black too, but come later
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", colour " << int(c.colour.red) << ","
                                        << int(c.colour.green) << "," << int(c.colour.blue));
        EXPECT_EQ(nearest_color(&palette, c.count, c.colour), c.nearest);
    }
}

TEST_F(BlendTableBuild, WritesTheFileByteForByte) {
    const struct {
        const char* source;
        const char* file;
    } cases[] = {
        {"0\n", "0\r\n\r\n\r\n\r\n"},
        {"1\n200 100 50\n", "1\r\n\r\n\r\n\r\n0\r\n"},
        {"2\n0 0 0\n255 255 255\n", "2\r\n\r\n\r\n\r\n0\r\n0\r\n0\r\n1\r\n"},
        // Entries 2 and 3 share a colour: [3][3] = 3, [2][3] = [3][2] = 2. The mix of
        // entries 0 and 1, (4, 0, 0), lies 2 from both 2 and 3: the lower wins.
        {"4\n0 0 0\n32 0 0\n8 0 0\n8 0 0\n",
         "4\r\n\r\n\r\n\r\n"
         "0\r\n2\r\n0\r\n0\r\n"
         "2\r\n1\r\n1\r\n1\r\n"
         "0\r\n1\r\n2\r\n2\r\n"
         "0\r\n1\r\n2\r\n3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        int result = 0;
        EXPECT_EQ(build(c.source, &result), c.file);
        EXPECT_EQ(result, -1);
    }
}

TEST_F(BlendTableBuild, MeetsTheDefinitionForManyPalettes) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> component(0, 255);
    for (int n : {3, 10, 37, 256}) {
        SCOPED_TRACE(testing::Message() << n << " colours");
        std::vector<Color8> colors(static_cast<std::size_t>(n));
        // Few distinct values, so that ties and duplicate colours are common.
        for (Color8& c : colors)
            c = Color8{component(random) & 0xE0, component(random) & 0xC0, component(random)};
        const std::string file = build(source_palette_text(colors));
        expect_blend_table(dac_palette(colors), n, table_from_file(file, n));
        // N and three empty lines, then one line per entry.
        const auto lines = static_cast<int>(std::count(file.begin(), file.end(), '\n'));
        EXPECT_EQ(lines, 4 + n * n);
        EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), lines);
    }
}

TEST_F(BlendTableBuild, LoadsThePaletteIntoTheDac) {
    build(source_palette_text(test_colors));
    const Palette expected = dac_palette(test_colors);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(emupc::dac_value(i, 0), expected.colors[i].red) << i;
        EXPECT_EQ(emupc::dac_value(i, 1), expected.colors[i].green) << i;
        EXPECT_EQ(emupc::dac_value(i, 2), expected.colors[i].blue) << i;
    }
}

TEST_F(BlendTableBuild, KeystrokeLeavesTheHeaderAloneAndQueued) {
    for (const std::string script : {"0", "3", "10"}) {
        SCOPED_TRACE("keys " + script);
        restart_machine();
        init_display();
        std::string why;
        ASSERT_TRUE(emupc::set_key_script(script, &why)) << why;
        int result = 0;
        // Key 10 enters before the tenth poll, the one after the last row of ten.
        EXPECT_EQ(build(source_palette_text(test_colors), &result), "10\r\n\r\n");
        EXPECT_EQ(result, -1);
        EXPECT_EQ(emupc::queued_keys(), 1u);
    }
}

TEST_F(BlendTableBuild, PollsOnceAfterEveryRow) {
    build(source_palette_text(test_colors));
    EXPECT_EQ(emupc::keyboard_calls(), static_cast<long>(test_colors.size()));
    build("0\n");
    EXPECT_EQ(emupc::keyboard_calls(), static_cast<long>(test_colors.size()));
}

TEST_F(BlendTableBuild, RefusedPaletteComputesAndWritesNothing) {
    emupc::start_recording();
    int result = -1;
    EXPECT_EQ(build("300\n1 2 3\n", &result), "");
    EXPECT_EQ(result, 0);
    // Nothing reached the DAC or the screen.
    EXPECT_TRUE(emupc::recorded_accesses().empty());
    EXPECT_TRUE(build_problem_noted());
    EXPECT_EQ(reported_build_problem(),
              "glazemix: p.txt: couldn't read the palette: the colour count 300 is outside 0 to 256.\n");
}

// A stream that takes no write, as a file opened only for reading.
std::FILE* unwritable_stream(const ScratchDirectory& scratch) {
    write_file(scratch.path("read-only"), "");
    return std::fopen(scratch.path("read-only").c_str(), "r");
}

TEST_F(BlendTableBuild, OutputThatTakesNoHeaderComputesNothing) {
    ScratchDirectory scratch;
    std::FILE* in = stream_holding(source_palette_text(test_colors));
    std::FILE* out = unwritable_stream(scratch);
    EXPECT_EQ(build_blend_table(in, out, &command), 0);
    EXPECT_EQ(emupc::keyboard_calls(), 0) << "no row was computed";
    EXPECT_EQ(reported_build_problem(), "glazemix: p.map: couldn't write: Bad file descriptor.\n");
    std::fclose(in);
    std::fclose(out);
}

TEST_F(BlendTableBuild, FailedBodyWriteIsTold) {
    ScratchDirectory scratch;
    std::int16_t row[2] = {0, 1};
    std::int16_t* rows[2] = {row, row};
    const BlendTable table{rows, 2};
    std::FILE* out = unwritable_stream(scratch);
    errno = 0;
    EXPECT_EQ(write_blend_table(&table, out), 0);
    EXPECT_EQ(errno, EBADF);
    std::fclose(out);
}

TEST(BlendTableWriter, WritesEverySigned16BitValueAsPrintfDoes) {
    // Complete tables hold 0-255 only, but any entry is written as "%hd" writes it. The
    // 256 x 256 table's text is longer than the writer formats at a time.
    const std::int16_t values[] = {0, 9, 10, 99, 100, 255, 256, 999, 1000, 32767, -1, -10, -255, -32768};
    const auto count = static_cast<std::int16_t>(std::size(values));
    for (const std::int16_t n : {count, largest_table}) {
        std::vector<std::vector<std::int16_t>> rows(static_cast<std::size_t>(n));
        std::vector<std::int16_t*> row_pointers;
        std::string expected = "\r\n\r\n";
        for (std::int16_t r = 0; r < n; ++r) {
            for (std::int16_t c = 0; c < n; ++c) {
                const std::int16_t value = n == count ? values[(r + c) % n] : static_cast<std::int16_t>(-32768 + r + c);
                rows[static_cast<std::size_t>(r)].push_back(value);
                expected += std::to_string(value) + "\r\n";
            }
            row_pointers.push_back(rows[static_cast<std::size_t>(r)].data());
        }
        const BlendTable table{row_pointers.data(), n};
        std::FILE* out = std::tmpfile();
        write_blend_table(&table, out);
        EXPECT_EQ(stream_contents(out), expected) << n << " colours";
        std::fclose(out);
    }
}

}  // namespace
