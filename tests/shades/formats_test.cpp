// What each format holds, byte for byte: the text file mapview reads (and reads back,
// through its own reader), the raw maps, and the palette data file field by field, its
// blend table against the one glazemix writes for the same palette.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour/engine_rules.h"
#include "mapdata/map_files.h"
#include "mapdata/map_problem.h"
#include "shades_test_support.h"
#include "tests/support/wad_fixtures.h"

namespace {

using FormatsTest = ShadesTest;

// 256 colours of three one-byte channels each. The same length is used to compare the file with a
// whole Palette in memory.
constexpr std::size_t palette_bytes = 768;
// The map count can reach 256, which one byte cannot hold.
constexpr std::size_t count_bytes = 2;
constexpr std::size_t map_bytes = 256;
// One byte for each pair of indexes, row by row: the entry of (r, c) lies r * 256 + c bytes into
// the table.
constexpr std::size_t blend_table_bytes = 256 * 256;

// glazemix's blend table of the palette file `palette_path`, read from the file it writes.
Table glazemix_table(const std::string& directory, const std::string& palette_path, int n) {
    // The program runs in `directory`, so the bare output name puts the table there, where the
    // next lines read it back.
    const Outcome run = run_program(GLAZEMIX_PROGRAM, directory, {palette_path, "GLAZEMIX.MAP"});
    // The run that writes the table is expected to end with status 255, unlike the shademaps runs
    // here, which are expected to end with 0.
    EXPECT_EQ(run.status, 255) << run.err;
    const std::string file = file_contents(directory + "/GLAZEMIX.MAP");
    // The count line is checked first because table_from_file is told to read a table of n
    // colours.
    EXPECT_TRUE(file.starts_with(std::to_string(n) + "\r\n")) << "glazemix wrote no table of " << n << " colours";
    return table_from_file(file, n);
}

// char may be signed: a byte of 200 would then read as -56 and differ from the expected index, so
// it goes through an unsigned type first.
int byte_at(const std::string& bytes, std::size_t place) {
    return static_cast<std::uint8_t>(bytes[place]);
}

// White is written as 255 and comes back as 63, since the text holds DAC units. Each map has two
// entries here, not 256, and blank lines part the counts, the colours and the maps.
TEST_F(FormatsTest, TextIsCountsColoursThenMapsOfTheColourCount) {
    const std::string palette = write_palette({{0, 0, 0}, {255, 255, 255}});

    const Outcome run = run_shademaps({"--levels=2", palette, path("out.map")});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // Map 1: white halved is (31, 31, 31), 93 from black and 96 from white.
    EXPECT_EQ(file_contents(path("out.map")), "2\r\n2\r\n\r\n0 0 0\r\n63 63 63\r\n\r\n0 1\r\n\r\n0 0\r\n");
}

// The numbers in the text between `from` and the "};" after it.
std::vector<int> numbers_of_array(const std::string& text, const std::string& from) {
    // Text without `from` gives an empty list, so a missing array shows as a failed comparison in
    // the caller.
    std::vector<int> numbers;
    const std::size_t start = text.find(from);
    if (start == std::string::npos)
        return numbers;
    // The first "};" ends the array; a closing brace without the semicolon does not.
    const std::size_t end = text.find("};", start);
    // The scan starts behind `from`, so the array's own dimensions, such as the 3 and 256 of
    // [3][256], are not taken for entries.
    for (std::size_t at = start + from.size(); at < end; ++at)
        if (std::isdigit(static_cast<unsigned char>(text[at]))) {
            // stoi reports how many digits it took. Adding them puts `at` on the character after
            // the number, which the loop's own step then skips: in "12, 7" the scan goes on from
            // the space. This needs a separator between any two numbers.
            std::size_t used = 0;
            numbers.push_back(std::stoi(text.substr(at), &used));
            at += used;
        }
    return numbers;
}

// The C header: every map of 256 entries, and the 256 colours in 8 bits, those beyond
// the palette black, under a comment that names the palette and the options.
TEST_F(FormatsTest, CHeaderHoldsTheMapsAndThePalette) {
    const std::vector<Color8> colors = asymmetric_colors;
    const int count = static_cast<int>(colors.size());
    const std::string palette = write_palette(colors);

    // The hyphen in the file's name is deliberate test input: it cannot stand in a C identifier,
    // so the array and the guard are expected with an underscore in its place.
    const Outcome run = run_shademaps({"--levels=3", "--format=c", palette, path("fog-maps.h")});

    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = file_contents(path("fog-maps.h"));
    EXPECT_TRUE(text.starts_with("/* 3 shade maps of 256 entries, made by shademaps.\n"
                                 "   Palette: " + palette + "\n"
                                 "   Options: --levels=3 --format=c\n"
                                 "   Entry [k][i] is the palette index nearest to colour i faded k/3 of the way to the "
                                 "target colour; the palette's " + std::to_string(count) + " colours are followed by black.\n"
                                 "   fog_maps_palette[i] is colour i: red, green and blue in 8 bits. */\n"
                                 "#ifndef SHADEMAPS_FOG_MAPS_H\n#define SHADEMAPS_FOG_MAPS_H\n\n"
                                 "static const unsigned char fog_maps[3][256] = {\n"))
        << text.substr(0, 600);
    // The start and the end of the text are compared literally; the numbers between are compared
    // by value, so their line breaks and spacing are left free.
    EXPECT_TRUE(text.ends_with("};\n\n#endif\n"));
    const Palette dac = dac_palette(colors);
    std::vector<int> maps;
    // Map after map, each in index order, is the order in which the entries of a [3][256] array
    // are written.
    for (int k = 0; k < 3; ++k)
        for (int entry : plain_fade_map(dac, count, {0, 0, 0}, k, 3))
            maps.push_back(entry);
    EXPECT_EQ(numbers_of_array(text, "fog_maps[3][256] = {"), maps);
    std::vector<int> colours;
    // Six bits become eight by repeating the top two bits at the bottom, so both ends of the range
    // are reached: 63 gives 252 + 3 = 255, 32 gives 128 + 2 = 130, and 0 stays 0.
    for (int i = 0; i < 256; ++i)
        for (const std::uint8_t v : {dac.colors[i].red, dac.colors[i].green, dac.colors[i].blue})
            colours.push_back((v << 2) | (v >> 4));
    EXPECT_EQ(numbers_of_array(text, "fog_maps_palette[256][3] = {"), colours);
}

TEST_F(FormatsTest, TextReadsBackThroughMapviewsReader) {
    // Seventeen colours: a map's entries run over two lines.
    std::vector<Color8> colors = asymmetric_colors;
    // The factors keep each channel within 0 to 255: the last colour, i = 9, is (225, 70, 118),
    // its blue being 630 modulo 256.
    for (int i = 0; i < 10; ++i)
        colors.push_back({i * 25, 250 - i * 20, (i * 70) % 256});
    const int count = static_cast<int>(colors.size());
    const std::string palette = write_palette(colors);
    // The target is given in 8 bits and faded in DAC units: 80, 90 and a0 are 128, 144 and 160, a
    // quarter of which is the 32, 36 and 40 expected below.
    ASSERT_EQ(run_shademaps({"--levels=6", "--to=8090a0", palette, path("maps.txt")}).status, 0);

    ShadeMapSet maps{};
    EXPECT_TRUE(read_shade_map_file(path("maps.txt").c_str(), &maps));

    const Palette expected_palette = dac_palette(colors);
    EXPECT_EQ(maps.color_count, count);
    // Fatal, unlike the count of colours above, because the loop below indexes six maps.
    ASSERT_EQ(maps.map_count, 6);
    // The comparison covers all 256 colours, so it also checks what the reader leaves beyond the
    // seventeenth.
    EXPECT_EQ(std::memcmp(&maps.palette, &expected_palette, sizeof(Palette)), 0);
    for (int k = 0; k < 6; ++k) {
        std::vector<int> expected = plain_fade_map(expected_palette, count, {32, 36, 40}, k, 6);
        // The file holds the entries of the colours; the loader leaves the rest 0.
        std::fill(expected.begin() + count, expected.end(), 0);
        EXPECT_EQ(std::vector<int>(maps.maps[k], maps.maps[k] + 256), expected) << "map " << k;
    }
    // Reading must leave no problem behind to report, so nothing may be printed here even though
    // the read itself succeeded.
    testing::internal::CaptureStderr();
    report_map_problems();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Released last, since the loop above still reads the entries through maps.maps.
    release_shade_maps(&maps);
}

TEST_F(FormatsTest, RawIsTheMapsOf256BytesWithTheShortPalettePadded) {
    const std::string palette = write_palette(asymmetric_colors);

    // A leading # and capital digits are accepted in a colour too. FF8000 is 255, 128, 0 in 8
    // bits, so (63, 32, 0) in DAC units.
    ASSERT_EQ(run_shademaps({"--format=raw", "--levels=3", "--to=#FF8000", palette, path("out.lmp")}).status, 0);

    const std::string bytes = file_contents(path("out.lmp"));
    // Raw output has no header or count, so three maps are exactly 768 bytes. The check is fatal
    // because the loop reads at offsets up to that size.
    ASSERT_EQ(bytes.size(), 3 * map_bytes);
    const Palette dac = dac_palette(asymmetric_colors);
    for (int k = 0; k < 3; ++k) {
        // The search is limited to the seven real colours, but all 256 entries are expected:
        // indexes 7 to 255 start from black and are given the nearest of the seven, even in map 0.
        const std::vector<int> expected = plain_fade_map(dac, 7, {63, 32, 0}, k, 3);
        for (std::size_t i = 0; i < map_bytes; ++i)
            ASSERT_EQ(byte_at(bytes, k * map_bytes + i), expected[i]) << "map " << k << " entry " << i;
    }
}

// Joins the scratch directory of the fixture with an int parameter, the number of maps, so that
// one test body serves several counts.
class PaletteDataTest : public FormatsTest, public testing::WithParamInterface<int> {};

// Walks the file in the order of its parts: palette, map count, maps, blend table. Each part's
// offset follows from the sizes of those before it, so the blend table moves with the number of
// maps.
TEST_P(PaletteDataTest, HoldsPaletteCountMapsAndGlazemixsBlendTable) {
    const int levels = GetParam();
    const std::string palette = write_palette(asymmetric_colors);
    const int count = 7;

    ASSERT_EQ(run_shademaps({"--format=palette-data", "--levels=" + std::to_string(levels), palette, path("out.dat")})
                  .status,
              0);

    const std::string bytes = file_contents(path("out.dat"));
    // With 3 maps that is 768 + 2 + 768 + 65536 = 67074 bytes, with 256 maps 131842. Later reads
    // rely on this size.
    ASSERT_EQ(bytes.size(), palette_bytes + count_bytes + levels * map_bytes + blend_table_bytes);
    const Palette dac = dac_palette(asymmetric_colors);
    // The palette in DAC units, black from the colour count on.
    EXPECT_EQ(std::memcmp(bytes.data(), &dac, palette_bytes), 0);
    EXPECT_EQ(byte_at(bytes, palette_bytes + 2), 0) << "a padded colour is black";
    // The map count, low byte first.
    EXPECT_EQ(byte_at(bytes, palette_bytes), levels % 256);
    // The high byte: 3 maps are stored as 3, 0 and 256 maps as 0, 1.
    EXPECT_EQ(byte_at(bytes, palette_bytes + 1), levels / 256);
    const std::size_t maps_start = palette_bytes + count_bytes;
    for (int k = 0; k < levels; ++k) {
        const std::vector<int> expected = plain_fade_map(dac, count, {0, 0, 0}, k, levels);
        for (std::size_t i = 0; i < map_bytes; ++i)
            ASSERT_EQ(byte_at(bytes, maps_start + k * map_bytes + i), expected[i]) << "map " << k << " entry " << i;
    }
    // The blend table: glazemix's for the seven colours; pairs with a padded index mix its
    // black and take the nearest of the seven; the diagonal is every index itself.
    const std::size_t table_start = maps_start + levels * map_bytes;
    // Made from the same palette file that shademaps read, so both programs start from the same
    // colours.
    const Table glazemix = glazemix_table(scratch.directory, palette, count);
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            const int entry = byte_at(bytes, table_start + r * 256 + c);
            int expected = 0;
            // Tested first, because it holds for padded indexes and repeated colours as well:
            // [200][200] is 200 although only seven colours exist, and [5][5] is 5 although colour
            // 5 equals colour 1.
            if (r == c) {
                expected = r;
            } else if (r < count && c < count) {
                expected = glazemix[r][c];
            } else {
                // Here at least one index is padded. The channels are added as int and halved with
                // the fraction dropped, so 63 mixed with black gives 31.
                const PaletteColor a = dac.colors[r], b = dac.colors[c];
                expected = plain_nearest(dac, count,
                                         {static_cast<std::uint8_t>((a.red + b.red) / 2),
                                          static_cast<std::uint8_t>((a.green + b.green) / 2),
                                          static_cast<std::uint8_t>((a.blue + b.blue) / 2)});
            }
            ASSERT_EQ(entry, expected) << "[" << r << "][" << c << "]";
        }
    }
}

// 256 maps: a count whose low byte is 0.
INSTANTIATE_TEST_SUITE_P(Levels, PaletteDataTest, testing::Values(3, 256));

// No --levels is given, so this also fixes the default of 32 maps. With 256 real colours there is
// no padding, and the table must equal glazemix's everywhere, the diagonal included.
TEST_F(FormatsTest, PaletteDataOfAFullPaletteHoldsGlazemixsWholeTable) {
    const std::string palette = EXAMPLES_DIRECTORY "/vga-default.txt";

    ASSERT_EQ(run_shademaps({"--format=palette-data", palette, path("out.dat")}).status, 0);

    const std::string bytes = file_contents(path("out.dat"));
    // 768 + 2 + 32 * 256 = 8962, where the blend table starts.
    const std::size_t table_start = palette_bytes + count_bytes + 32 * map_bytes;
    ASSERT_EQ(bytes.size(), table_start + blend_table_bytes);
    EXPECT_EQ(byte_at(bytes, palette_bytes), 32);
    const Table glazemix = glazemix_table(scratch.directory, palette, 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(byte_at(bytes, table_start + r * 256 + c), glazemix[r][c]) << "[" << r << "][" << c << "]";
}

}  // namespace

// The preset's 34 maps as the library makes them, raw, as a WAD's COLORMAP lump and, with
// --lump, under another name; compared with a file of them, the same or changed.
TEST_F(FormatsTest, DoomPresetMakesTheColormapLump) {
    write_file(path("game.wad"), playpal_wad(asymmetric_colors));
    Palette palette{};
    // The colours go in as 8-bit values, not cut to DAC units as in the tests above, and the
    // target (16, 32, 48) is 102030 in the same units.
    for (std::size_t i = 0; i < asymmetric_colors.size(); ++i)
        palette.colors[i] = {static_cast<std::uint8_t>(asymmetric_colors[i].red),
                             static_cast<std::uint8_t>(asymmetric_colors[i].green),
                             static_cast<std::uint8_t>(asymmetric_colors[i].blue)};
    static ExactSearch search;
    std::uint8_t maps[doom_colormap_maps][palette_entries];
    make_doom_colormap(&search, &palette, PaletteColor{16, 32, 48}, maps);
    // The length is given because the maps contain zero bytes, at which a plain C string would
    // end.
    const std::string colormap(reinterpret_cast<const char*>(maps), sizeof maps);

    // The options stand on both sides of the palette's path here, so their order is tested as
    // well.
    EXPECT_EQ(run_shademaps({"--preset=doom", "--to=102030", path("game.wad"), "--format=raw", path("maps.raw")}).status, 0);
    EXPECT_EQ(file_contents(path("maps.raw")), colormap);
    EXPECT_EQ(run_shademaps({"--preset=doom", "--to=102030", "--format=wad", path("game.wad"), path("maps.wad")}).status, 0);
    EXPECT_EQ(file_contents(path("maps.wad")), wad_bytes({{"COLORMAP", colormap}}));
    EXPECT_EQ(run_shademaps({"--levels=3", "--format=wad", "--lump=FOGMAP", path("game.wad"), path("fog.wad")}).status, 0);
    // A WAD starts with a 12-byte header; the lump's 768 bytes and its directory entry follow. The
    // entry's offset and size take 8 bytes, then comes the name, filled to 8 bytes with zeros. The
    // explicit length keeps those zeros in the expected string.
    EXPECT_EQ(file_contents(path("fog.wad")).substr(12 + 3 * 256 + 8), std::string("FOGMAP\0\0", 8));

    // Comparing takes the entries out of the WAD's lump, while this run's own output is raw. 34
    // maps of 256 entries make the 8704 in the message.
    const Outcome same = run_shademaps({"--preset=doom", "--to=102030", "--compare", path("maps.wad"), path("game.wad"),
                                        "--format=raw", path("again.raw")});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.err, "shademaps: " + path("maps.wad") + ": 0 of 8704 entries differ.\n");
    // Without --to the target is no longer 102030, so entries differ. A difference is reported but
    // does not fail the run: the status stays 0.
    const Outcome other = run_shademaps({"--preset=doom", "--compare", path("maps.wad"), path("game.wad"), "--format=raw",
                                         path("black.raw")});
    EXPECT_EQ(other.status, 0);
    EXPECT_TRUE(other.err.find(": 0 of 8704") == std::string::npos) << other.err;
    EXPECT_TRUE(other.err.find("the largest colour difference") != std::string::npos) << other.err;
    // A raw file states no map count, so its size must match the run's: 4 maps need 1024 bytes,
    // not 8704. That is an error, with status 1.
    const Outcome wrong_size = run_shademaps({"--levels=4", "--compare", path("maps.raw"), path("game.wad"), path("x.map")});
    EXPECT_EQ(wrong_size.status, 1);
    EXPECT_EQ(wrong_size.err, "shademaps: " + path("maps.raw") +
                                  ": couldn't compare: it is no WAD, palette data file or text, and its 8704 bytes are "
                                  "not the raw entries of 4 maps of 256 entries.\n");
}

// --precision=8: fades of the 8-bit colours, so 0 and 3, one colour to a DAC, are two.
TEST_F(FormatsTest, EightBitPrecisionFadesTheFilesOwnColours) {
    write_file(path("pal.txt"), "3\n0 0 0\n3 3 3\n255 255 255\n");
    const auto maps = [](std::vector<int> first, std::vector<int> second) {
        // Entries not listed stay 0: the padded indexes are black, and black is colour 0 in this
        // palette.
        std::string bytes(512, '\0');
        for (std::size_t i = 0; i < first.size(); ++i) {
            bytes[i] = static_cast<char>(first[i]);
            bytes[256 + i] = static_cast<char>(second[i]);
        }
        return bytes;
    };
    // In six bits 0 and 3 both become black, so colour 1 is given the lower index 0 even in map 0,
    // and white halved, 31, is nearer to black than to 63.
    EXPECT_EQ(run_shademaps({"--levels=2", "--format=raw", path("pal.txt"), path("six.raw")}).status, 0);
    EXPECT_EQ(file_contents(path("six.raw")), maps({0, 0, 2}, {0, 0, 0}));
    // White halved is 127 in each channel: 381 from colour 0, 372 from colour 1 and 384 from
    // colour 2, so colour 1 wins.
    EXPECT_EQ(run_shademaps({"--precision=8", "--levels=2", "--format=raw", path("pal.txt"), path("eight.raw")}).status, 0);
    // Halfway to black: 0, 1 and 127, nearest 0, 0 and 1.
    EXPECT_EQ(file_contents(path("eight.raw")), maps({0, 1, 2}, {0, 0, 1}));
}
