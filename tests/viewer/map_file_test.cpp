// The map files besides the shade map file, told apart by their content: a WAD's PLAYPAL,
// COLORMAP and TRANMAP, a palette data file, raw maps with --palette-file; and the shade
// map file with a palette from elsewhere. Every kind that breaks its format is told in one
// line naming the file and what is at fault, and nothing of it is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mapdata/map_types.h"
#include "tests/support/wad_fixtures.h"
#include "mapfiles/map_file_reader.h"
#include "viewer_test_support.h"

namespace {

using MapFileTest = ViewerTest;

// What is expected to be loaded, from the same bytes.
struct Loaded {
    // The kind of result read_map_file must return; maps_and_table also stands for a file whose
    // table was broken or whose maps are none, so it is checked apart from the contents.
    MapFileRead read;
    std::string palette;  // 768 bytes in DAC units
    // 256 bytes to a map, one map after another; an empty string means that no maps are expected.
    std::string maps;     // their bytes
    bool table;           // blend_bytes() loaded
};

// What one call of read_map_file returned and filled in. The set and the table hold memory that
// the test has to release, which expect_loaded does at its end.
struct LoadedSet {
    MapFileRead read;
    ShadeMapSet set;
    BlendTable table;
};

// `name` stays for the problems noted under it.
LoadedSet read_named(const char* name, const MapFileChoice& command) {
    // Starts with null pointers and zero counts, so that whatever the reader leaves untouched
    // shows as nothing loaded; the refused files are checked against just that.
    LoadedSet loaded{};
    std::FILE* stream = std::fopen(name, "rb");
    EXPECT_NE(stream, nullptr) << name;
    if (stream == nullptr)
        return loaded;
    // Stays null when the command names no palette file, which leaves the reader to find the
    // palette in the map file itself.
    std::FILE* palette = command.palette_file != nullptr ? std::fopen(command.palette_file, "rb") : nullptr;
    // Both streams are opened here and closed here after the read, so the contents compared later
    // must stand without them.
    loaded.read = read_map_file(stream, name, palette, &command, &loaded.set, &loaded.table);
    std::fclose(stream);
    if (palette != nullptr)
        std::fclose(palette);
    return loaded;
}

// Compares everything loaded with the bytes it should come from, then releases it. The argument is
// therefore not const, and a LoadedSet is passed here once only and not looked at afterwards.
void expect_loaded(LoadedSet& got, const Loaded& expected) {
    EXPECT_EQ(got.read, expected.read);
    // Reads the colours as plain bytes: 256 colours of red, green and blue with nothing between
    // them make the 768 bytes of the expected string.
    const auto* palette = reinterpret_cast<const char*>(got.set.palette.colors);
    EXPECT_TRUE(std::string(palette, 768) == expected.palette) << "the palette differs";
    // A string of 1280 bytes gives 5 maps and an empty one gives 0; the colour count below is 256
    // in either case.
    const std::size_t map_count = expected.maps.size() / 256;
    ASSERT_EQ(got.set.map_count, static_cast<std::int16_t>(map_count));
    EXPECT_EQ(got.set.color_count, 256);
    // The expected characters are cast to unsigned bytes first, since a plain char may be signed:
    // byte 200 must compare as 200, not as -56.
    for (std::size_t m = 0; m < map_count; ++m)
        for (std::size_t j = 0; j < 256; ++j)
            ASSERT_EQ(got.set.maps[m][j], static_cast<std::uint8_t>(expected.maps[m * 256 + j])) << m << ", " << j;
    // Without an expected table both its size and its rows must be empty, so a table half set up
    // is noticed too.
    if (expected.table) {
        const std::string bytes = blend_bytes();
        ASSERT_EQ(got.table.size, 256);
        for (std::size_t r = 0; r < 256; ++r)
            for (std::size_t c = 0; c < 256; ++c)
                ASSERT_EQ(got.table.rows[r][c], static_cast<std::uint8_t>(bytes[r * 256 + c])) << r << ", " << c;
    } else {
        EXPECT_EQ(got.table.size, 0);
        EXPECT_EQ(got.table.rows, nullptr);
    }
    release_shade_maps(&got.set);
    release_blend_table(&got.table);
}

TEST_F(MapFileTest, WadGivesItsLastPlaypalColormapAndTranmap) {
    // A patch over a game: the later lumps of a name are the ones taken.
    write_file("game.wad", wad_bytes({{"PLAYPAL", playpal(3)},
                                      {"COLORMAP", byte_maps(2)},
                                      {"TRANMAP", std::string(65536, '\x07')},
                                      {"E1M1", "level"},
                                      {"colormap", byte_maps(5)},
                                      {"TRANMAP", blend_bytes()}},
                                     "IWAD"));
    // Without a palette number the first palette of the lump is taken: playpal(1) is the
    // expectation though the lump holds three. The five maps come from the lump named in small
    // letters, so case doesn't matter in a lump's name.
    LoadedSet by_default = read_named("game.wad", default_map_file_choice);
    expect_loaded(by_default, {MapFileRead::maps_and_table, dac_units(playpal(1)), byte_maps(5), true});

    MapFileChoice second = default_map_file_choice;
    second.palette.palette_number = 2;
    // Palette 2 of three begins at byte 2 * 768 = 1536 of the lump; the maps and the table stay
    // the same whichever palette is chosen.
    LoadedSet chosen = read_named("game.wad", second);
    expect_loaded(chosen, {MapFileRead::maps_and_table, dac_units(playpal(3).substr(2 * 768)), byte_maps(5), true});
    EXPECT_EQ(reported_map_problems(), "");
}

TEST_F(MapFileTest, WadWithoutTranmapLeavesTheBlendTableToTheCurrentDirectory) {
    // The PLAYPAL lump comes after the COLORMAP here, so the maps can't depend on the palette
    // being met first.
    write_file("maps.wad", wad_bytes({{"COLORMAP", byte_maps(34)}, {"PLAYPAL", playpal(1)}}));
    LoadedSet loaded = read_named("maps.wad", default_map_file_choice);
    // The result is maps and not maps_and_table: that difference tells a caller that the file
    // brought no blend table of its own.
    expect_loaded(loaded, {MapFileRead::maps, dac_units(playpal(1)), byte_maps(34), false});
    EXPECT_EQ(reported_map_problems(), "");
}

// A patch of one lump, as glazemix and shademaps write them, shown in a game's palette.
TEST_F(MapFileTest, WadOfOneLumpGivesItsMapsOrItsBlendTable) {
    write_file("tranmap.wad", wad_bytes({{"TRANMAP", blend_bytes()}}));
    write_file("colormap.wad", wad_bytes({{"COLORMAP", byte_maps(34)}}));
    // This WAD is only a source of colours; as the file to be shown it would be refused for having
    // neither a COLORMAP nor a TRANMAP.
    write_file("game.wad", wad_bytes({{"PLAYPAL", playpal(1)}}, "IWAD"));
    MapFileChoice choice = default_map_file_choice;
    choice.palette_file = "game.wad";

    LoadedSet table = read_named("tranmap.wad", choice);
    // A lone TRANMAP is still maps_and_table, with a map count of 0 and a colour count of 256.
    expect_loaded(table, {MapFileRead::maps_and_table, dac_units(playpal(1)), "", true});
    LoadedSet maps = read_named("colormap.wad", choice);
    expect_loaded(maps, {MapFileRead::maps, dac_units(playpal(1)), byte_maps(34), false});
    EXPECT_EQ(reported_map_problems(), "");
}

TEST_F(MapFileTest, PaletteDataFileGivesItsPaletteShadeTablesAndBlendTable) {
    const std::string file = palette_data(3);
    write_file("PALETTE.DAT", file);
    LoadedSet loaded = read_named("PALETTE.DAT", default_map_file_choice);
    // The first 768 bytes are expected as they stand, without dac_units, because this format keeps
    // its palette in DAC units already.
    expect_loaded(loaded, {MapFileRead::maps_and_table, file.substr(0, 768), byte_maps(3), true});
    EXPECT_EQ(reported_map_problems(), "");
}

// Raw maps take their palette from --palette-file, in any format a palette is read in;
// so may every other kind, in place of its own.
TEST_F(MapFileTest, PaletteFileGivesThePaletteOfRawMapsAndOfEveryOtherKind) {
    write_file("COLORMAP.lmp", byte_maps(4));
    write_file("playpal.lmp", playpal(2));
    write_file("PALETTE.DAT", palette_data(2));
    write_file("game.wad", wad_bytes({{"PLAYPAL", playpal(1)}, {"COLORMAP", byte_maps(1)}}));
    MapFileChoice command = default_map_file_choice;
    command.palette_file = "playpal.lmp";
    command.palette.palette_number = 1;
    // The command picks palette 1 of the two in playpal.lmp, which begins at byte 768. The three
    // reads below must all show it, also where the file has a palette itself.
    const std::string palette = dac_units(playpal(2).substr(768));

    LoadedSet raw = read_named("COLORMAP.lmp", command);
    expect_loaded(raw, {MapFileRead::maps, palette, byte_maps(4), false});
    LoadedSet data = read_named("PALETTE.DAT", command);
    expect_loaded(data, {MapFileRead::maps_and_table, palette, byte_maps(2), true});
    LoadedSet wad = read_named("game.wad", command);
    expect_loaded(wad, {MapFileRead::maps, palette, byte_maps(1), false});

    // Two colours and one map that swaps them. The file's own colours, 1 2 3 and 4 5 6, must give
    // way to those of pal.hex while the map is kept.
    write_file("PALETTE.MAP", "2 1\n1 2 3\n4 5 6\n1 0\n");
    write_file("pal.hex", "FF0000\n00FF80\n");
    command.palette_file = "pal.hex";
    // Back to the first palette, since the number 1 set for playpal.lmp would otherwise carry over
    // to pal.hex.
    command.palette.palette_number = 0;
    LoadedSet text = read_named("PALETTE.MAP", command);
    EXPECT_EQ(text.read, MapFileRead::maps);
    EXPECT_EQ(text.set.color_count, 2);
    ASSERT_EQ(text.set.map_count, 1);
    EXPECT_EQ(text.set.maps[0][0], 1);
    const PaletteColor first = text.set.palette.colors[0];
    const PaletteColor second = text.set.palette.colors[1];
    // Hexadecimal components are 8-bit and come down to 6 bits: FF is 255 and becomes 63, 80 is
    // 128 and becomes 32.
    EXPECT_EQ((std::vector<int>{first.red, first.green, first.blue, second.red, second.green, second.blue}),
              (std::vector<int>{63, 0, 0, 0, 63, 32}));
    // This set was checked by hand rather than through expect_loaded, so it has to be released
    // here.
    release_shade_maps(&text.set);
    EXPECT_EQ(reported_map_problems(), "");
}

// One file that must be refused, with the command it is read under and the exact text reported.
// The bytes are a std::string because some of them contain zero bytes.
struct BrokenCase {
    // Also the suffix of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    std::string bytes;
    const char* palette_file;  // or nullptr
    int palette_number;
    const char* message;       // the line told
};

// Without this GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenMapFileTest : public MapFileTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenMapFileTest, IsToldInOneLineAndNothingIsKept) {
    const BrokenCase& c = GetParam();
    // Each case is written under the same name, without an extension, so the kind can be told by
    // content alone and the messages begin with "mapview: maps:" unless the palette file is at
    // fault.
    write_file("maps", c.bytes);
    // Written for each case but read only by the one that names it as its palette file.
    write_file("palette.txt", "JASC-PAL\n0100\n2\n1 2 3\n");  // ends one colour early
    MapFileChoice command = default_map_file_choice;
    command.palette_file = c.palette_file;
    command.palette.palette_number = static_cast<std::int16_t>(c.palette_number);

    LoadedSet loaded = read_named("maps", command);

    // A refusal must leave the set and the table as empty as read_named made them; nothing is
    // released here for that reason.
    EXPECT_EQ(loaded.read, MapFileRead::refused);
    EXPECT_EQ(loaded.set.maps, nullptr);
    EXPECT_EQ(loaded.set.map_count, 0);
    EXPECT_EQ(loaded.table.rows, nullptr);
    // Compared as a whole, so a second line reported for the same fault would fail the test as
    // well.
    EXPECT_EQ(reported_map_problems(), c.message);
}

// The numbers in the messages follow from the bytes. A WAD with one map has 12 bytes of header and
// 256 of lump, so its directory is at 12 + 256 = 268, beyond a file cut to 100 bytes. Two palettes
// take 2 * 768 = 1536 bytes, so palette 5 is refused with 0 to 1 offered. '\x40' is 64, one above
// the highest 6-bit component.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenMapFileTest,
    testing::Values(
        BrokenCase{"no_kind", std::string(300, '\0'), nullptr, 0,
                   "mapview: maps: it is no text and no WAD, and its 300 bytes fit neither a palette data file nor "
                   "maps of 256 bytes; the file is not used.\n"},
        BrokenCase{"raw_maps_without_palette", byte_maps(2), nullptr, 0,
                   "mapview: maps: raw maps (2 of 256 bytes) bring no palette: name one with --palette-file; the "
                   "file is not used.\n"},
        BrokenCase{"raw_maps_palette_broken", byte_maps(2), "palette.txt", 0,
                   "mapview: palette.txt: couldn't read the palette: it ends after 1 of its 2 colours; the maps are "
                   "not shown.\n"},
        BrokenCase{"wad_directory_beyond", wad_bytes({{"COLORMAP", byte_maps(1)}}).substr(0, 100), nullptr, 0,
                   "mapview: maps: its directory of 1 lumps at byte 268 goes beyond the end of the file at byte 100; "
                   "the file is not used.\n"},
        BrokenCase{"wad_without_colormap_or_tranmap", wad_bytes({{"PLAYPAL", playpal(1)}}), nullptr, 0,
                   "mapview: maps: it is a WAD file with neither a COLORMAP nor a TRANMAP lump; the file is not "
                   "used.\n"},
        BrokenCase{"wad_colormap_uneven", wad_bytes({{"PLAYPAL", playpal(1)}, {"COLORMAP", byte_maps(1) + "x"}}),
                   nullptr, 0,
                   "mapview: maps: its COLORMAP lump of 257 bytes is no whole number of maps of 256 bytes; the file "
                   "is not used.\n"},
        BrokenCase{"wad_without_playpal", wad_bytes({{"COLORMAP", byte_maps(1)}}), nullptr, 0,
                   "mapview: maps: couldn't read the palette: it is a WAD file with no PLAYPAL lump; the file is "
                   "not used.\n"},
        BrokenCase{"wad_palette_beyond", wad_bytes({{"COLORMAP", byte_maps(1)}, {"PLAYPAL", playpal(2)}}), nullptr,
                   5,
                   "mapview: maps: couldn't read the palette: there is no palette 5: its PLAYPAL lump of 1536 bytes "
                   "holds 2, 0 to 1; the file is not used.\n"},
        BrokenCase{"palette_data_above_63", std::string(1, '\x40') + palette_data(1).substr(1), nullptr, 0,
                   "mapview: maps: couldn't read the palette: colour 0 has the component 64, above 63, in what must "
                   "be a 6-bit palette; the file is not used.\n"},
        BrokenCase{"shade_map_file_has_one_palette", "2 1\n1 2 3\n4 5 6\n1 0\n", nullptr, 1,
                   "mapview: maps: couldn't read the palette: there is no palette 1: a shade map file holds one "
                   "palette only; the file is not used.\n"},
        BrokenCase{"shade_map_file_refused", "300 1\n", nullptr, 0,
                   "mapview: maps: the colour count 300 is outside 0 to 256; the file is not used.\n"}),
    [](const testing::TestParamInfo<BrokenCase>& param) { return std::string(param.param.name); });

// A TRANMAP that is no blend table leaves none, the maps kept: the WAD brought its table,
// so the current directory's is not taken in its place.
TEST_F(MapFileTest, BrokenTranmapLoadsNoBlendTableAndKeepsTheMaps) {
    // A whole table takes 256 * 256 = 65536 bytes, so 100 bytes can't be one; the palette and both
    // maps in the same file are sound.
    write_file("game.wad",
               wad_bytes({{"PLAYPAL", playpal(1)}, {"COLORMAP", byte_maps(2)}, {"TRANMAP", std::string(100, '\0')}}));
    LoadedSet loaded = read_named("game.wad", default_map_file_choice);
    // The result stays maps_and_table although the table is expected empty, which is how a caller
    // learns not to look for another one.
    expect_loaded(loaded, {MapFileRead::maps_and_table, dac_units(playpal(1)), byte_maps(2), false});
    EXPECT_EQ(reported_map_problems(),
              "mapview: game.wad: its TRANMAP lump of 100 bytes is no blend table of 256 x 256; no blend table "
              "loaded.\n");
}

}  // namespace
