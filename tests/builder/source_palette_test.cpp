// The source palette reader: counts, conversion to DAC units, layouts, short files, the
// other formats users hold palettes in, and the files it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "palette/palette_refusal.h"
#include "palette/source_palette.h"
#include "test_support.h"

namespace {

// The reader's return value, which is a number of colours or palette_refused, together with the
// palette as the reader left it, so that a test can also look at the entries beyond the count.
struct ReadResult {
    int count;
    Palette palette;
};

// The text goes through a stream because the reader takes nothing else: it gets no file name and
// must tell the format from the content. The reason for a refusal is not part of the result; tests
// ask palette_refusal() for it before they read the next text.
ReadResult read_text(const std::string& text) {
    ReadResult result{};
    // Filled with a pattern first, so that entries the reader fails to write show.
    std::memset(&result.palette, 0x5A, sizeof result.palette);
    std::FILE* stream = stream_holding(text);
    result.count = read_source_palette(&result.palette, stream);
    std::fclose(stream);
    return result;
}

// Expected values are in DAC units, 0 to 63: a component's byte divided by 4, rounded down, so 255
// in a file is 63 here.
void expect_entry(const Palette& palette, int i, int red, int green, int blue) {
    EXPECT_EQ(palette.colors[i].red, red) << "red of entry " << i;
    EXPECT_EQ(palette.colors[i].green, green) << "green of entry " << i;
    EXPECT_EQ(palette.colors[i].blue, blue) << "blue of entry " << i;
}

// Holds only if the reader wrote zeros itself, since read_text fills the palette with a nonzero
// pattern. A `first` of 0 asks for a wholly black palette.
void expect_black_from(const Palette& palette, int first) {
    for (int i = first; i < 256; ++i)
        expect_entry(palette, i, 0, 0, 0);
}

TEST(SourcePalette, WorkedExample) {
    // The first number is the count, then come red, green and blue of each entry. For entry 1, 4
    // gives 1, 3 gives 0, and 300 keeps its low eight bits, 44, which give 11.
    const ReadResult r = read_text("2\n255\n128\n0\n4\n3\n300\n");
    EXPECT_EQ(r.count, 2);
    expect_entry(r.palette, 0, 63, 32, 0);
    expect_entry(r.palette, 1, 1, 0, 11);
    expect_black_from(r.palette, 2);
}

TEST(SourcePalette, ComponentsTakeTheirLowEightBitsInDacUnits) {
    // Values outside a byte wrap and are not clamped, and the wrap comes before the division: 256
    // becomes 0, while -1 becomes 255 and then 63. Clamping would give 63 and 0 instead.
    const ReadResult r = read_text("3  255 256 300  -1 3 4  252 7 8");
    EXPECT_EQ(r.count, 3);
    expect_entry(r.palette, 0, 63, 0, 11);
    expect_entry(r.palette, 1, 63, 0, 1);
    expect_entry(r.palette, 2, 63, 1, 2);
    // Far beyond 64 bits, still exact modulo 256: 10^30 = ...(mod 256) 0.
    const ReadResult huge = read_text("1 1000000000000000000000000000000 255 -4");
    // 10^30 is a multiple of 256, so red is 0. A conversion that stopped at the largest 64-bit
    // integer would leave a low byte of 255 and show 63. Blue is -4, which wraps to 252 and gives
    // 63.
    expect_entry(huge.palette, 0, 0, 63, 63);
}

TEST(SourcePalette, CountsAtTheEdges) {
    // A count of 0 is accepted, and the three numbers after it must not end up in entry 0.
    const ReadResult none = read_text("0\n1 2 3\n");
    EXPECT_EQ(none.count, 0);
    expect_black_from(none.palette, 0);

    std::string text = "256\n";
    // The channels follow different sequences, so swapped channels or entries shifted by one would
    // show. Entry 100 is 100 155 188, which reads as 25, 38, 47.
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i) + " " + std::to_string(255 - i) + " " + std::to_string((i * 7) % 256) + "\n";
    const ReadResult full = read_text(text);
    EXPECT_EQ(full.count, 256);
    for (int i = 0; i < 256; ++i)
        expect_entry(full.palette, i, i >> 2, (255 - i) >> 2, ((i * 7) % 256) >> 2);
}

TEST(SourcePalette, LayoutDoesNotMatter) {
    // The same ten numbers each time, parted by different white space: line ends within a colour,
    // tabs, blank lines, CR LF, and no line end after the last number. Only the order of the
    // numbers counts, so 10 20 30 is entry 0 throughout and reads as 2, 5, 7.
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
    // A count of 1 calls for three components, 4 8 12, and the stream must then stand before 99. A
    // reader that took in the rest of the line would break this. The scan below skips white space,
    // so it doesn't matter whether the blank after 12 was consumed.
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
    // The count stays the one the file declares, not the two entries that were complete. The
    // repeated number fills entries up to that count, and the rest of the palette is black as
    // usual.
    EXPECT_EQ(short_file.count, 4);
    expect_entry(short_file.palette, 0, 2, 3, 4);
    expect_entry(short_file.palette, 1, 5, 6, 11);
    expect_entry(short_file.palette, 2, 11, 11, 11);
    expect_entry(short_file.palette, 3, 11, 11, 11);
    expect_black_from(short_file.palette, 4);

    // A token that is no number stops every later read there as well.
    const ReadResult bad_token = read_text("3 40 80 x 12 16 20 24 28");
    // 40 and 80 give 10 and 20; the blue that should follow is the x, so 80 is repeated for it and
    // for both later entries. The numbers after the x are not picked up again.
    expect_entry(bad_token.palette, 0, 10, 20, 20);
    expect_entry(bad_token.palette, 1, 20, 20, 20);
    expect_entry(bad_token.palette, 2, 20, 20, 20);

    // Before any component was read, the last number read counts as 0.
    const ReadResult no_component = read_text("2 ;");
    // The file is still accepted with its declared count, and the count itself is not taken as the
    // last number read: both entries are black.
    EXPECT_EQ(no_component.count, 2);
    expect_black_from(no_component.palette, 0);
}

TEST(SourcePalette, RefusesCountsOutsideTheTable) {
    // Each count is judged at its full value before any narrowing: 65538 is 65536 + 2 and would
    // pass as 2 in 16 bits. The message quotes the number, except for the 30-digit one, where it
    // is left out.
    const struct {
        const char* text;
        const char* message;  // the reason given
    } cases[] = {
        {"300 1 2 3", "the colour count 300 is outside 0 to 256"},
        {"257", "the colour count 257 is outside 0 to 256"},
        {"-1 1 2 3", "the colour count -1 is outside 0 to 256"},
        // Not 2, as a 32-bit read would make it.
        {"4294967298", "the colour count 4294967298 is outside 0 to 256"},
        {"65538", "the colour count 65538 is outside 0 to 256"},
        {"123456789012345678901234567890", "the colour count is outside 0 to 256"},
        {"", "it is empty"},
        {"  \n\n", "it is empty"},
        {"- 5", "it does not begin with a colour count"},
        {"red 1 2 3",
         "it does not begin with a colour count, and it is no JASC-PAL, GIMP, hex or Paint.NET palette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult r = read_text(c.text);
        // A refused file leaves the same black palette as a file of no colours, so only the return
        // value and the reason tell the two apart.
        EXPECT_EQ(r.count, palette_refused);
        expect_black_from(r.palette, 0);
        EXPECT_STREQ(palette_refusal(), c.message);
    }
}

}  // namespace

namespace {

// test_colors in a JASC-PAL file, with `line_end` after every line and an alpha value
// after every fourth colour.
std::string jasc_text(const std::string& line_end) {
    std::string text = "JASC-PAL" + line_end + "0100" + line_end + std::to_string(test_colors.size()) + line_end;
    for (std::size_t i = 0; i < test_colors.size(); ++i) {
        const Color8& c = test_colors[i];
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue);
        // Colours 0, 4, 8 and so on get a fourth number, so lines of three and of four numbers mix
        // in one file. The reader must accept both and drop the fourth.
        text += (i % 4 == 0 ? " 255" : "") + line_end;
    }
    return text;
}

// test_colors in a GIMP palette as GIMP writes it: aligned numbers, a name after a tab,
// the header lines, comments here and there.
std::string gimp_text(const std::string& line_end) {
    std::string text = "GIMP Palette" + line_end + "Name: Test colours" + line_end + "Columns: 4" + line_end + "#" +
                       line_end;
    char line[64];
    for (std::size_t i = 0; i < test_colors.size(); ++i) {
        const Color8& c = test_colors[i];
        // The width of 3 puts blanks before small numbers, even at the start of a line, and the
        // name brings in a further number that must not be read as a component.
        std::snprintf(line, sizeof line, "%3d %3d %3d\tColour %zu", c.red, c.green, c.blue, i);
        text += line + line_end;
        // A comment and an empty line in the middle of the list must neither end it nor count as
        // colours.
        if (i == 4)
            text += "# the second half" + line_end + line_end;
    }
    return text;
}

// test_colors as RRGGBB lines; every other one with "#", upper or lower case digits.
std::string hex_text(const std::string& line_end, bool upper_case) {
    std::string text;
    char line[16];
    for (std::size_t i = 0; i < test_colors.size(); ++i) {
        const Color8& c = test_colors[i];
        // Two digits per component keep the leading zero, so 8 is written 08 and each line has six
        // digits. Colour 0 has no "#", so the format has to be recognised from the digits alone.
        std::snprintf(line, sizeof line, upper_case ? "%s%02X%02X%02X" : "%s%02x%02x%02x", i % 2 ? "#" : "", c.red,
                      c.green, c.blue);
        text += line + line_end;
    }
    return text;
}

// A hex list of `count` colours, all different.
std::string long_hex_text(int count) {
    // At 256 colours the last line is #FF00F9, whose blue, 249, reads as 62.
    std::string text;
    char line[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "#%02X%02X%02X\n", i, 255 - i, (i * 7) & 0xFF);
        text += line;
    }
    return text;
}

std::string long_gimp_text(int count) {
    std::string text = "GIMP Palette\n";
    for (int i = 0; i < count; ++i)
        text += std::to_string(i % 256) + " " + std::to_string(255 - i % 256) + " 7 c" + std::to_string(i) + "\n";
    return text;
}

TEST(SourcePaletteFormats, EveryFormatReadsAsTheSamePalette) {
    // Besides the formats, the list varies what surrounds them: LF, CR LF and lone CR line ends, a
    // UTF-8 byte order mark, empty lines before the header and empty lines after the last colour.
    const std::string files[] = {
        source_palette_text(test_colors),
        with_cr_line_ends(source_palette_text(test_colors)),
        jasc_text("\r\n"),
        jasc_text("\n"),
        jasc_text("\r"),
        gimp_text("\n"),
        gimp_text("\r\n"),
        gimp_text("\r"),
        "\xEF\xBB\xBF" + gimp_text("\r\n"),
        "\n\n" + gimp_text("\n"),
        hex_text("\n", true),
        hex_text("\r\n", false),
        hex_text("\n", false) + "\n\n",
        hex_text("\r", true),
    };
    const Palette expected = dac_palette(test_colors);
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 40));
        const ReadResult r = read_text(file);
        EXPECT_EQ(r.count, static_cast<int>(test_colors.size()));
        // The comparison takes in the whole palette, so the entries after the last colour must
        // match as well, not just those counted.
        EXPECT_EQ(std::memcmp(&r.palette, &expected, sizeof expected), 0) << "palettes differ";
        EXPECT_STREQ(palette_refusal(), "");
    }
}

TEST(SourcePaletteFormats, FirstLineOfSixHexDigitsIsAHexList) {
    // Black first is common: not a count of zero colours.
    const ReadResult black_first = read_text("000000\n000080\nFFFFFF\n");
    EXPECT_EQ(black_first.count, 3);
    expect_entry(black_first.palette, 0, 0, 0, 0);
    expect_entry(black_first.palette, 1, 0, 0, 32);
    expect_entry(black_first.palette, 2, 63, 63, 63);
    expect_black_from(black_first.palette, 3);

    // Not alone on its line, a six-digit number is a count; fewer digits are one too,
    // and a letter glued to the digits stops the reading of components there.
    const ReadResult counted = read_text("000002 8 12 16 20 24 28\n");
    EXPECT_EQ(counted.count, 2);
    // Entry 1 holds 20 24 28, so 8 12 16 went to entry 0 and 000002 was the count alone.
    expect_entry(counted.palette, 1, 5, 6, 7);
    const ReadResult glued = read_text("12ab 16 20 24\n");
    // The digits before the letter still make a count of 12. The reading of components then fails
    // at "ab" before any was read, so all twelve are black and the 16 20 24 is never reached.
    EXPECT_EQ(glued.count, 12);
    expect_black_from(glued.palette, 0);
}

TEST(SourcePaletteFormats, CountsAtTheEdges) {
    // A GIMP file states no count, so a header without colours is a palette of 0, just like a JASC
    // file that declares 0. 256 is the most that is accepted.
    const struct {
        std::string text;
        int count;
    } cases[] = {
        {"JASC-PAL\n0100\n0\n", 0},
        {"GIMP Palette\nName: empty\n", 0},
        {long_gimp_text(256), 256},
        {long_hex_text(256), 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        const ReadResult r = read_text(c.text);
        EXPECT_EQ(r.count, c.count);
        if (c.count == 256) {
            // Both long lists end in red 255 and green 0, and only blue differs: the GIMP text has
            // 7, which gives 1, and the hex text 249, which gives 62. The first letter of the text
            // tells which one was read.
            expect_entry(r.palette, 255, 63, 0, c.text[0] == 'G' ? 1 : ((255 * 7) & 0xFF) >> 2);
        } else {
            expect_black_from(r.palette, 0);
        }
    }
}

TEST(SourcePaletteFormats, FilesBreakingTheirFormatAreRefused) {
    // Line numbers in the reasons count every line of the file, headers and empty lines included,
    // and CR LF as one line end. Once the first line has settled the format there is no falling
    // back: "1 2 3" after FFAA00 is a bad hex line. Components are not wrapped here as in the
    // plain number format, so 256 is refused.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"JASC-PAL\n0200\n1\n1 2 3\n", "line 2 is not the JASC-PAL version 0100"},
        {"JASC-PAL\n", "line 2 is not the JASC-PAL version 0100"},
        {"JASC-PAL\r\n0100\r\n257\r\n", "line 3 is not a colour count 0 to 256"},
        {"JASC-PAL\n0100\nsixteen\n", "line 3 is not a colour count 0 to 256"},
        {"JASC-PAL\n0100\n-1\n", "line 3 is not a colour count 0 to 256"},
        {"JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n", "it ends after 2 of its 3 colours"},
        {"JASC-PAL\n0100\n2\n1 2 3\n4 256 6\n", "line 5 is not a colour of red, green and blue 0 to 255"},
        {"JASC-PAL\n0100\n1\n1 2\n", "line 4 is not a colour of red, green and blue 0 to 255"},
        {"JASC-PAL\n0100\n1\n1 2 3 4 5\n", "line 4 is not a colour of red, green and blue 0 to 255"},
        {"JASC-PAL\n0100\n1\n1 2 3 x\n", "line 4 is not a colour of red, green and blue 0 to 255"},
        {"JASC-PAL\r0100\r2\r1 2 3\r4 256 6\r", "line 5 is not a colour of red, green and blue 0 to 255"},
        {"GIMP Palette\r1 2 3\r\r4 5\r", "line 4 is not a colour of red, green and blue 0 to 255"},
        {"GIMP Palette\n1 2 3 one\n4 5 -6 two\n", "line 3 is not a colour of red, green and blue 0 to 255"},
        {"GIMP Palette\n1,2,3\n", "line 2 is not a colour of red, green and blue 0 to 255"},
        {"GIMP Palette\n1 2 3\nName: late\n", "line 3 is not a colour of red, green and blue 0 to 255"},
        {"\n\nGIMP Palette\n1 2 300\n", "line 4 is not a colour of red, green and blue 0 to 255"},
        {long_gimp_text(257), "it lists more than 256 colours"},
        {"#FFAA00\nFFAA0\n", "line 2 is not a colour in the form RRGGBB"},
        {"FFAA00\n#FFAA00FF\n", "line 2 is not a colour in the form RRGGBB"},
        {"FFAA00\n00GG00\n", "line 2 is not a colour in the form RRGGBB"},
        {"FFAA00\n1 2 3\n", "line 2 is not a colour in the form RRGGBB"},
        {"FFAA00\r\r00GG00\r", "line 3 is not a colour in the form RRGGBB"},
        {"#12345\n", "it does not begin with a colour count, and it is no JASC-PAL, GIMP, hex or Paint.NET palette"},
        {long_hex_text(257), "it lists more than 256 colours"},
        {"Palette\n1 2 3\n", "it does not begin with a colour count, and it is no JASC-PAL, GIMP, hex or Paint.NET palette"},
        {"\xEF\xBB", "it begins with bytes that are no text"},
        {"\xEF\xBB\xBF", "it is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const ReadResult r = read_text(c.text);
        EXPECT_EQ(r.count, palette_refused);
        // Holds also for files with good colours before the bad line: what was already read must
        // not remain in the palette.
        expect_black_from(r.palette, 0);
        EXPECT_STREQ(palette_refusal(), c.reason);
    }
}

}  // namespace
