// The formats other than text, byte for byte, and the build under options: where each
// cell of a table that is not symmetric goes, the searched diagonal, the options that do
// not fit a palette, and what a stopped build leaves.
#include <gtest/gtest.h>

#include <cmath>

#include "builder/blend_table_builder.h"
#include "builder/build_problem.h"
#include "builder/table_formats.h"
#include "cheader/c_header.h"
#include "colour/colour_options.h"
#include "display/display_builder.h"
#include "emupc/emupc_testing.h"
#include "test_support.h"
#include "tests/support/png_reader.h"

namespace {

// A 3 x 3 table that is not symmetric, as rows of a BlendTable.
struct SmallTable {
    // Both pointer members lead back into this object: rows points into entries and table into
    // rows. A copied SmallTable would go on pointing at its source, so the tests keep one object
    // and hand out table by reference.
    std::int16_t entries[3][3] = {{0, 2, 1}, {1, 1, 0}, {2, 0, 2}};
    std::int16_t* rows[3] = {entries[0], entries[1], entries[2]};
    BlendTable table{rows, 3};
};

// Runs one writer on a temporary stream and returns the bytes it produced. The string may hold
// zero bytes, so comparisons need an expected string of explicit length. stream_contents flushes
// before it reads, which is why the stream is closed last.
std::string written(bool (*write)(const BlendTable*, std::FILE*), const BlendTable& table) {
    std::FILE* out = std::tmpfile();
    EXPECT_TRUE(write(&table, out));
    const std::string bytes = stream_contents(out);
    std::fclose(out);
    return bytes;
}

TEST(TableFormats, RawIsTheEntriesRowByRow) {
    const SmallTable small;
    // The length 9 is needed because the first entry is 0: built from the literal alone, the
    // string would end before its first byte. A writer that swapped rows and columns would begin 0
    // 1 2 in place of 0 2 1.
    EXPECT_EQ(written(write_raw_table, small.table), std::string("\0\2\1\1\1\0\2\0\2", 9));
}

// The header names the palette and the options in its comment, safely whatever the
// palette's name holds, and gives the colours in 8 bits.
TEST(TableFormats, CHeaderText) {
    const SmallTable small;
    Palette palette{};
    palette.colors[0] = {255, 0, 0};
    palette.colors[1] = {0, 162, 0};
    palette.colors[2] = {4, 8, 255};
    std::FILE* out = std::tmpfile();
    // The palette name carries three things that would upset a C comment: the pair that closes it,
    // the trigraph for a backslash, and a newline. The expected text parts the first two with a
    // space and puts a question mark for the newline. The escaped question mark here keeps the
    // trigraph out of this source as well.
    EXPECT_TRUE(write_c_table(&small.table, &palette, "vga_blend", "pal*/x?\?/\n.txt", "--format=c --ratio=25", out));
    EXPECT_EQ(stream_contents(out),
              "/* Blend table of 3 colours, made by glazemix.\n"
              "   Palette: pal* /x? ?/?.txt\n"
              "   Options: --format=c --ratio=25\n"
              "   Entry [r][c] is the palette index nearest to the blend of colours r and c.\n"
              "   vga_blend_palette[i] is colour i: red, green and blue in 8 bits. */\n"
              "#ifndef GLAZEMIX_VGA_BLEND_H\n#define GLAZEMIX_VGA_BLEND_H\n\n"
              "static const unsigned char vga_blend[3][3] = {\n"
              "    {0, 2, 1},\n    {1, 1, 0},\n    {2, 0, 2},\n};\n\n"
              "static const unsigned char vga_blend_palette[3][3] = {\n"
              "    {255, 0, 0},\n    {0, 162, 0},\n    {4, 8, 255},\n};\n\n#endif\n");
    std::fclose(out);
}

// Seventeen colours are the smallest table whose rows pass sixteen entries, so each row needs
// exactly one wrap, with a single entry on its second line.
TEST(TableFormats, CHeaderRowsWrapAfterSixteenEntries) {
    std::vector<std::int16_t> entries(17 * 17, 255);
    std::vector<std::int16_t*> rows;
    // The row pointers lead into entries, which must not grow after this loop. Row 16, the last,
    // starts at element 272 of 289.
    for (int r = 0; r < 17; ++r)
        rows.push_back(&entries[static_cast<std::size_t>(r * 17)]);
    const BlendTable table{rows.data(), 17};
    const Palette palette{};
    std::FILE* out = std::tmpfile();
    write_c_table(&table, &palette, "t", "p", "", out);
    const std::string text = stream_contents(out);
    std::fclose(out);
    std::string row = "    {";
    for (int c = 0; c < 16; ++c)
        row += "255, ";
    // Drops the space after the sixteenth comma, since a wrapped line ends in the comma itself.
    // The continuation is then indented by five spaces, which puts its entry under the first one
    // after the brace.
    row.pop_back();
    row += "\n     255},\n";
    // Looking for two rows in succession shows that the count of entries starts again with each
    // row. The message is cut to 400 characters because the whole header is long.
    EXPECT_NE(text.find("t[17][17] = {\n" + row + row), std::string::npos) << text.substr(0, 400);
}

// Names that compile beside the C library: no keyword, no name it or POSIX declares, no
// form it keeps (a leading underscore, two in a row, a _t type, E and a capital).
TEST(TableFormats, CArrayNames) {
    // The cases follow a name through several steps. Directory and last extension go, other
    // characters become underscores, runs of them shrink to one, and those at the ends are
    // dropped: vga__blend--x_ gives vga_blend_x. A name that is taken gets _table behind it, but
    // where its beginning is what is reserved, as in EOF or SIGNAL, table_ goes in front, because
    // a suffix would leave that beginning in place.
    const struct {
        const char* output;
        const char* name;
    } cases[] = {
        {"vga.h", "vga"},
        {"out/vga-blend.h", "vga_blend"},
        {"../tables/my table.v2.h", "my_table_v2"},
        {"vga__blend--x_.h", "vga_blend_x"},
        {"256.h", "table_256"},
        {"int.h", "int_table"},
        {"_Bool.h", "Bool"},
        {"blend", "blend"},
        {".hidden", "hidden"},
        {"dir.d/", "blend_table"},
        {"caf\xc3\xa9.h", "caf"},
        {"main.h", "main_table"},
        {"stdout.h", "stdout_table"},
        {"errno.h", "errno_table"},
        {"printf.h", "printf_table"},
        {"NULL.h", "NULL_table"},
        {"index.h", "index_table"},
        {"time.h", "time_table"},
        {"size_t.h", "size_t_table"},
        {"EOF.h", "table_EOF"},
        {"E1M1.h", "table_E1M1"},
        {"SIGNAL.h", "table_SIGNAL"},
    };
    // The second argument is the fallback for an output without a usable file name; of these cases
    // dir.d/ takes it, having nothing after its slash.
    for (const auto& c : cases)
        EXPECT_EQ(c_array_name(c.output, "blend_table"), c.name) << c.output;
}

// A name given outright is refused with a reason, where c_array_name would alter one derived from
// a file: int becomes int_table there and is a problem here.
TEST(TableFormats, NamesGivenForTheArrays) {
    const struct {
        const char* name;
        const char* problem;  // "" when it is taken
    } cases[] = {
        {"vga_blend", ""},
        {"Glass25", ""},
        {"9lives", "'9lives' is not a C identifier of letters, digits and single underscores that begins with a letter"},
        {"_glass", "'_glass' is not a C identifier of letters, digits and single underscores that begins with a letter"},
        {"glass__25", "'glass__25' is not a C identifier of letters, digits and single underscores that begins with a letter"},
        {"glass_", "'glass_' is not a C identifier of letters, digits and single underscores that begins with a letter"},
        {"glass-25", "'glass-25' is not a C identifier of letters, digits and single underscores that begins with a letter"},
        {"", "'' is not a C identifier of letters, digits and single underscores that begins with a letter"},
        {"int", "'int' is a C or C++ keyword"},
        {"printf", "'printf' is declared by the C library or POSIX"},
        {"glass_t", "'glass_t' ends in _t, which POSIX keeps for its types"},
        {"EGA", "'EGA' is kept by the C library: E and a capital or a digit begin errno.h's macros"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c_name_problem(c.name), c.problem) << c.name;
}

// The asymmetric table makes the orientation visible: the second pixel of the top row must be
// entry [0][1], which is 2, while a transposed picture would show 1 there.
TEST(TableFormats, PngPixelColumnRowIsEntryRowColumn) {
    const SmallTable small;
    Palette palette{};
    palette.colors[0] = {255, 0, 0};
    palette.colors[1] = {0, 162, 0};
    palette.colors[2] = {4, 8, 253};
    palette.colors[3] = {9, 9, 9};  // beyond N: not in the picture's palette
    std::FILE* out = std::tmpfile();
    // An assertion that ends the test, because decoding a picture that was not fully written would
    // only add misleading failures.
    ASSERT_TRUE(write_png_table(&small.table, &palette, out));
    const RgbImage png = decode_png(stream_contents(out));
    std::fclose(out);
    ASSERT_EQ(png.width, 3);
    ASSERT_EQ(png.height, 3);
    ASSERT_EQ(png.storage, PngStorage::indexed);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(png.indexes[static_cast<std::size_t>(r * 3 + c)], small.entries[r][c]) << r << " " << c;
            const PaletteColor colour = palette.colors[small.entries[r][c]];
            // Three bytes a pixel, row by row: for r = 1 and c = 2 the pixel is number 5 and its
            // colour starts at byte 15. Entry [1][2] is 0, so the bytes there are 255, 0, 0.
            const std::uint8_t* got = &png.rgb[static_cast<std::size_t>(3 * (r * 3 + c))];
            EXPECT_EQ(got[0], colour.red) << r << " " << c;
            EXPECT_EQ(got[1], colour.green) << r << " " << c;
            EXPECT_EQ(got[2], colour.blue) << r << " " << c;
        }
}

// A failed write is told by the return value alone; the writer must print nothing itself, which
// leaves the wording of the message to its caller.
TEST(TableFormats, FailedPngWriteIsQuiet) {
    const SmallTable small;
    const Palette palette{};
    // On Linux this device opens like a file and refuses what is written to it as if the disk were
    // full.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer the error arises during write_png_table. With one, a picture this small
    // could sit in the buffer and fail only at fclose, after the result was returned. The call has
    // to come before any output on the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(write_png_table(&small.table, &palette, full));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::fclose(full);
}

// Builds under options other than the defaults.
class OptionsBuild : public BlendTableBuild {};

// Greys 0, 63, 16 and 47 in DAC units.
const std::string four_greys = "4\n0 0 0\n252 252 252\n64 64 64\n188 188 188\n";

// Builds the expected text file: the number of colours, three blank lines, then one entry a line,
// all with CR LF. The number is the square root of the count, so the list must hold a whole square
// table, as 16 entries do for 4 colours.
std::string text_file(const std::vector<int>& entries) {
    std::string file = std::to_string(static_cast<int>(std::sqrt(entries.size()))) + "\r\n\r\n\r\n\r\n";
    for (int e : entries)
        file += std::to_string(e) + "\r\n";
    return file;
}

TEST_F(OptionsBuild, ARatioWeighsTheRowColour) {
    // [0][1]: a quarter of black and three of white, 47: entry 3; [1][0]: 15, nearest
    // 16: entry 2. Every cell computed on its own, the diagonal kept.
    command.options.rules.ratio = 25;
    // The lower right shows the same asymmetry: [3][1] is a quarter of 47 and three of 63, 59,
    // nearest to 63, entry 1; [1][3] is 51, nearest to 47, entry 3.
    EXPECT_EQ(build(four_greys), text_file({0, 3, 2, 3, 2, 1, 2, 3, 0, 3, 2, 3, 2, 1, 2, 3}));
}

TEST_F(OptionsBuild, OtherBlendsSearchTheDiagonal) {
    // Added to itself, grey 16 gives 32, nearer to 47 (entry 3) than to itself.
    command.options.rules.mode = blend_add;
    const Table table = table_from_file(build(four_greys), 4);
    EXPECT_EQ(table[2][2], 3);
    // 63 and 63 make 126, beyond the DAC's range, and entry 1, the brightest grey, is nearest to
    // that whether or not the sum is capped.
    EXPECT_EQ(table[1][1], 1);
    EXPECT_EQ(table[0][0], 0);
}

TEST_F(OptionsBuild, ExcludedEntriesAreNeverChosenButKeepTheirDiagonal) {
    ASSERT_TRUE(read_exclusion_value("2-3", &command.options.rules.nearest));
    const Table table = table_from_file(build(four_greys), 4);
    // The diagonal of rows 2 and 3 still holds the excluded entries themselves. The other twelve
    // cells may hold 0 or 1 and nothing else.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(r == c ? table[r][c] == r : table[r][c] < 2) << r << " " << c << ": " << table[r][c];
}

TEST_F(OptionsBuild, RawFormatWritesTheTableAtTheEnd) {
    command.options.format = OutputFormat::raw;
    command.options.rules.ratio = 25;
    // The same sixteen entries as in the text build at this ratio, now one byte each. The explicit
    // length keeps the zero bytes, the first of which opens the string.
    EXPECT_EQ(build(four_greys), std::string("\0\3\2\3\2\1\2\3\0\3\2\3\2\1\2\3", 16));
    EXPECT_FALSE(build_left_output_unwritten());
}

TEST_F(OptionsBuild, AStoppedBuildWritesNothingInTheOtherFormats) {
    for (const OutputFormat format : {OutputFormat::raw, OutputFormat::c, OutputFormat::png, OutputFormat::text}) {
        SCOPED_TRACE(static_cast<int>(format));
        // Every pass needs a fresh machine, since the keystroke that stopped the last build is
        // still queued. The display comes up again after it, because the restart frees the frame
        // buffer, and the new key goes in last, because the restart empties the queue.
        restart_machine();
        init_display();
        command.options.format = format;
        emupc::queue_key('x');
        int result = 0;
        const std::string bytes = build(four_greys, &result);
        EXPECT_EQ(result, -1);
        // The text format has its head out before the first entry is computed, so a stopped build
        // leaves the count and one blank line. The other formats have put out nothing by then.
        EXPECT_EQ(bytes, format == OutputFormat::text ? "4\r\n\r\n" : "");
        EXPECT_EQ(build_left_output_unwritten(), format != OutputFormat::text);
        // The build looks for a key without reading it, so the key that stopped it is still there
        // for whoever reads next.
        EXPECT_EQ(emupc::queued_keys(), 1u);
    }
}

TEST_F(OptionsBuild, OptionsThatDoNotFitThePaletteComputeNothing) {
    const struct {
        OutputFormat format;
        const char* exclude;
        const char* source;
        const char* message;
    } cases[] = {
        {OutputFormat::text, "0-3", four_greys.c_str(),
         "glazemix: p.txt: couldn't build the blend table: --exclude leaves none of the 4 colours to choose.\n"},
        {OutputFormat::c, nullptr, "0\n", "glazemix: p.txt: couldn't build the blend table: the c format needs at least one colour.\n"},
        {OutputFormat::png, nullptr, "0\n",
         "glazemix: p.txt: couldn't build the blend table: the png format needs at least one colour.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Puts back the defaults first, or the exclusion of the first case would still hold in the
        // later ones.
        command.options = default_builder_options;
        command.options.format = c.format;
        if (c.exclude != nullptr) {
            ASSERT_TRUE(read_exclusion_value(c.exclude, &command.options.rules.nearest));
        }
        emupc::start_recording();
        // Starts at -1, the result of a stopped build, so that the 0 expected below must come from
        // the build: options that do not fit are no stop by key.
        int result = -1;
        EXPECT_EQ(build(c.source, &result), "");
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(emupc::recorded_accesses().empty()) << "nothing reached the DAC or the screen";
        emupc::stop_recording();
        // The reason is kept from the build until it is reported, so this has to follow the build
        // it speaks of, with no other build between.
        EXPECT_EQ(reported_build_problem(), c.message);
    }
    // No colour, no choice to make: an exclusion is no problem then.
    command.options = default_builder_options;
    ASSERT_TRUE(read_exclusion_value("0", &command.options.rules.nearest));
    // With no colours the file is its head alone: the count 0 and three blank lines.
    EXPECT_EQ(build("0\n"), "0\r\n\r\n\r\n\r\n");
}

}  // namespace
