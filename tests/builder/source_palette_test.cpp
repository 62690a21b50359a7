// The source palette reader: counts, conversion to DAC units, layouts, short files and
// the files it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "builder/build_problem.h"
#include "builder/source_palette.h"
#include "test_support.h"

namespace {

struct ReadResult {
    int count;
    Palette palette;
};

ReadResult read_text(const std::string& text) {
    ReadResult result{};
    // Filled with a pattern first, so that entries the reader fails to write show.
    std::memset(&result.palette, 0x5A, sizeof result.palette);
    std::FILE* stream = stream_holding(text);
    result.count = read_source_palette(&result.palette, stream);
    std::fclose(stream);
    return result;
}

void expect_entry(const Palette& palette, int i, int red, int green, int blue) {
    EXPECT_EQ(palette.colors[i].red, red) << "red of entry " << i;
    EXPECT_EQ(palette.colors[i].green, green) << "green of entry " << i;
    EXPECT_EQ(palette.colors[i].blue, blue) << "blue of entry " << i;
}

void expect_black_from(const Palette& palette, int first) {
    for (int i = first; i < 256; ++i)
        expect_entry(palette, i, 0, 0, 0);
}

TEST(SourcePalette, WorkedExample) {
    const ReadResult r = read_text("2\n255\n128\n0\n4\n3\n300\n");
    EXPECT_EQ(r.count, 2);
    expect_entry(r.palette, 0, 63, 32, 0);
    expect_entry(r.palette, 1, 1, 0, 11);
    expect_black_from(r.palette, 2);
}

TEST(SourcePalette, ComponentsTakeTheirLowEightBitsInDacUnits) {
    const ReadResult r = read_text("3  255 256 300  -1 3 4  252 7 8");
    EXPECT_EQ(r.count, 3);
    expect_entry(r.palette, 0, 63, 0, 11);
    expect_entry(r.palette, 1, 63, 0, 1);
    expect_entry(r.palette, 2, 63, 1, 2);
    // Far beyond 64 bits, still exact modulo 256: 10^30 = ...(mod 256) 0.
    const ReadResult huge = read_text("1 1000000000000000000000000000000 255 -4");
    expect_entry(huge.palette, 0, 0, 63, 63);
}

TEST(SourcePalette, CountsAtTheEdges) {
    const ReadResult none = read_text("0\n1 2 3\n");
    EXPECT_EQ(none.count, 0);
    expect_black_from(none.palette, 0);

    std::string text = "256\n";
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i) + " " + std::to_string(255 - i) + " " + std::to_string((i * 7) % 256) + "\n";
    const ReadResult full = read_text(text);
    EXPECT_EQ(full.count, 256);
    for (int i = 0; i < 256; ++i)
        expect_entry(full.palette, i, i >> 2, (255 - i) >> 2, ((i * 7) % 256) >> 2);
}

TEST(SourcePalette, LayoutDoesNotMatter) {
    const std::string layouts[] = {
        "3\n10\n20\n30\n40\n50\n60\n70\n80\n90\n",
        "3 10 20 30 40 50 60 70 80 90",
        "3\r\n10 20 30\r\n40 50 60\r\n70 80 90\r\n",
        "  3\t10\t20\t30\n\n\n40\t 50 \t60\r\n\r\n70 80\n90",
        "3\n10 20\n30 40\n50 60 70\n80\n90\n",
    };
    for (const std::string& layout : layouts) {
        SCOPED_TRACE(layout);
        const ReadResult r = read_text(layout);
        EXPECT_EQ(r.count, 3);
        expect_entry(r.palette, 0, 2, 5, 7);
        expect_entry(r.palette, 1, 10, 12, 15);
        expect_entry(r.palette, 2, 17, 20, 22);
        expect_black_from(r.palette, 3);
    }
}

TEST(SourcePalette, NumbersAfterTheLastEntryAreLeftUnread) {
    std::FILE* stream = stream_holding("1 4 8 12 99 100");
    Palette palette;
    EXPECT_EQ(read_source_palette(&palette, stream), 1);
    int next = 0;
    EXPECT_EQ(std::fscanf(stream, "%d", &next), 1);
    EXPECT_EQ(next, 99);
    std::fclose(stream);
}

TEST(SourcePalette, MissingComponentsRepeatTheLastNumberRead) {
    // Ends after the second complete entry: entries 2 and 3 take its blue, 44 -> 11.
    const ReadResult short_file = read_text("4\n8 12 16\n20 24 44\n");
    EXPECT_EQ(short_file.count, 4);
    expect_entry(short_file.palette, 0, 2, 3, 4);
    expect_entry(short_file.palette, 1, 5, 6, 11);
    expect_entry(short_file.palette, 2, 11, 11, 11);
    expect_entry(short_file.palette, 3, 11, 11, 11);
    expect_black_from(short_file.palette, 4);

    // A token that is no number stops every later read there as well.
    const ReadResult bad_token = read_text("3 40 80 x 12 16 20 24 28");
    expect_entry(bad_token.palette, 0, 10, 20, 20);
    expect_entry(bad_token.palette, 1, 20, 20, 20);
    expect_entry(bad_token.palette, 2, 20, 20, 20);

    // Before any component was read, the last number read counts as 0.
    const ReadResult no_component = read_text("2 ;");
    EXPECT_EQ(no_component.count, 2);
    expect_black_from(no_component.palette, 0);
}

TEST(SourcePalette, RefusesCountsOutsideTheTable) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"300 1 2 3", "Couldn't read palette pal.txt: the colour count 300 is outside 0 to 256.\n"},
        {"257", "Couldn't read palette pal.txt: the colour count 257 is outside 0 to 256.\n"},
        {"-1 1 2 3", "Couldn't read palette pal.txt: the colour count -1 is outside 0 to 256.\n"},
        // Not 2, as a 32-bit read would make it.
        {"4294967298", "Couldn't read palette pal.txt: the colour count 4294967298 is outside 0 to 256.\n"},
        {"65538", "Couldn't read palette pal.txt: the colour count 65538 is outside 0 to 256.\n"},
        {"123456789012345678901234567890", "Couldn't read palette pal.txt: the colour count is outside 0 to 256.\n"},
        {"", "Couldn't read palette pal.txt: it does not begin with a colour count.\n"},
        {"  \n\n", "Couldn't read palette pal.txt: it does not begin with a colour count.\n"},
        {"red 1 2 3", "Couldn't read palette pal.txt: it does not begin with a colour count.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult r = read_text(c.text);
        EXPECT_EQ(r.count, palette_refused);
        expect_black_from(r.palette, 0);
        ASSERT_TRUE(build_problem_noted());
        testing::internal::CaptureStderr();
        report_build_problem("pal.txt", "pal.map");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_FALSE(build_problem_noted());
    }
}

}  // namespace
