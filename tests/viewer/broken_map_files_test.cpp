// mapview with map files that are broken in every way it can meet: counts out of range,
// beyond 64 bits or of endless digits, huge map counts, garbage, blend tables of negative,
// huge or header-only size, and files that are no regular files at all. For each, the
// line that tells it and what the load keeps; then each run ends normally, in-process
// and as the built program, with what was loaded released; run under valgrind (and in a
// sanitized build), the suite shows that nothing leaks. And where a broken file's reading
// stops.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "emupc/emupc_testing.h"
#include "display/map_data.h"
#include "mapdata/shade_map_reader.h"
#include "viewer/shade_map_viewer.h"
#include "viewer_test_support.h"

namespace {

// How a map file is there: not at all, as a file of some text, or as what is not a file.
enum class Made { missing, text, directory, fifo, endless_device };

// One of the two map files as a test wants to find it; `text` counts for Made::text alone and
// stays empty for the rest.
struct MapFile {
    Made made;
    std::string text;
};

MapFile text(const std::string& content) {
    return {Made::text, content};
}
const MapFile missing{Made::missing, ""};
const MapFile directory{Made::directory, ""};
const MapFile fifo{Made::fifo, ""};
const MapFile endless_device{Made::endless_device, ""};

// Puts the file in the current directory under `name`. It returns void because the ASSERT macros
// need that; a failed one leaves just this function, but googletest skips the test body once SetUp
// has recorded a fatal failure.
void make(const char* name, const MapFile& file) {
    switch (file.made) {
    case Made::missing:
        return;
    case Made::text:
        write_file(name, file.text);
        return;
    case Made::directory:
        ASSERT_EQ(mkdir(name, 0755), 0) << name;
        return;
    case Made::fifo:
        // Nothing here opens the writing end, so a plain blocking open for reading would hang; the
        // file has to be recognised as a FIFO first.
        ASSERT_EQ(mkfifo(name, 0644), 0) << name;
        return;
    case Made::endless_device:
        // A link needs no privileges, unlike making a device node, and /dev/zero gives bytes
        // without end to a reader that does not check what the name leads to.
        ASSERT_EQ(symlink("/dev/zero", name), 0) << name;
        return;
    }
}

// What the load keeps until the release.
struct Loaded {
    int color_count;
    int map_count;
    int blend_table_size;
};

// One case: the two files, then what must come of them. The name becomes part of the test's name,
// so it must be unique and made of letters, digits and underscores.
struct BrokenFiles {
    const char* name;
    MapFile palette_map;
    MapFile blend_table;
    std::string message;  // on standard error once the text screen is back
    Loaded loaded;
};

void PrintTo(const BrokenFiles& files, std::ostream* out) {
    *out << files.name;
}

const std::string good_palette_map = to_text(many_colored_file(4, 3));
// Size 2, three blank lines, then the 2 * 2 entries row by row.
const std::string good_blend_table = "2\r\n\r\n\r\n\r\n0\r\n1\r\n1\r\n1\r\n";
// The literal is split after \x7F because a hex escape takes in all hex digits that follow, and
// "12" would become part of it.
const char garbage_bytes[] = "\x01\xFF-+\x00\x7F" "12x\xEF\xBB\xBF\t\r\n##";
// Built with a length because the bytes include a NUL, at which a plain C string would end; the -
// 1 leaves out the literal's own terminator.
const std::string garbage(garbage_bytes, sizeof garbage_bytes - 1);
// 1048576 nines, far beyond the 40 digits that the messages name as the limit.
const std::string endless_digits(1 << 20, '9');

// The starts of the expected messages. These strings must stay above broken_files, whose
// initialisers use them: within a file, such objects are initialised from top to bottom.
const std::string palette_map = "mapview: PALETTE.MAP: ";
const std::string blend_table = "mapview: GLAZEMIX.MAP: ";

// What is kept depends on where reading breaks. A count out of range rejects the palette map, and
// the good blend table beside it is not loaded either: {0, 0, 0}. Missing counts read as 0, and a
// good blend table is still loaded: {0, 0, 2}. Missing entries leave the counts alone: after "1
// 32767" and the colour "1 2 3", the "5" fills map 0, so the first gap is entry 0 of map 1, and
// all 32767 maps are kept. -18446744073709551615 is 1 in its low 64 bits, so a reader that wrapped
// would see a plausible count.
const BrokenFiles broken_files[] = {
    {"colour_count_257", text("257 1\n1 2 3\n"), text(good_blend_table),
     palette_map + "the colour count 257 is outside 0 to 256; the file is not used.\n", {0, 0, 0}},
    {"colour_count_negative", text("-1 0\n"), text(good_blend_table),
     palette_map + "the colour count -1 is outside 0 to 256; the file is not used.\n", {0, 0, 0}},
    {"colour_count_beyond_64_bits", text("99999999999999999999999 1\n"), text(good_blend_table),
     palette_map + "the colour count is too large (beyond 64 bits); the file is not used.\n", {0, 0, 0}},
    // 2 in its low 64 bits.
    {"colour_count_two_to_the_64_plus_2", text("18446744073709551618 1 0 0 0 63 63 63 1 0\n"), text(good_blend_table),
     palette_map + "the colour count is too large (beyond 64 bits); the file is not used.\n", {0, 0, 0}},
    {"colour_count_of_endless_digits", text(endless_digits), text(good_blend_table),
     palette_map + "the colour count has more than 40 digits; the file is not used.\n", {0, 0, 0}},
    {"map_count_40000", text("2 40000\n0 0 0 63 63 63\n"), text(good_blend_table),
     palette_map + "the map count 40000 is outside -32768 to 32767; the file is not used.\n", {0, 0, 0}},
    {"map_count_negative_40000", text("2 -40000\n0 0 0 63 63 63\n"), text(good_blend_table),
     palette_map + "the map count -40000 is outside -32768 to 32767; the file is not used.\n", {0, 0, 0}},
    {"map_count_beyond_64_bits", text("2 -18446744073709551615\n0 0 0 63 63 63\n"), text(good_blend_table),
     palette_map + "the map count is too large (beyond 64 bits); the file is not used.\n", {0, 0, 0}},
    {"map_count_32767_of_one_colour", text("1 32767\n1 2 3\n5\n"), text(good_blend_table),
     palette_map + "entry 0 of map 1 and the numbers after it are missing; they read as 0.\n", {1, 32767, 2}},
    {"map_count_32767_of_256_colours_short", text("256 32767\n1 2 3\n"), text(good_blend_table),
     palette_map + "colour 1 and the numbers after it are missing; they read as 0.\n", {256, 32767, 2}},
    {"palette_of_endless_digits", text("2 1\n0 0 " + endless_digits), text(good_blend_table),
     palette_map + "colour 0 has a number of more than 40 digits; it and the numbers after it read as 0.\n",
     {2, 1, 2}},
    {"map_entry_of_endless_digits", text("2 3\n0 0 0 63 63 63\n1 " + endless_digits), text(good_blend_table),
     palette_map + "entry 1 of map 0 has more than 40 digits; it and the numbers after it read as 0.\n", {2, 3, 2}},
    {"palette_map_garbage", text(garbage), text(good_blend_table),
     palette_map + "the two counts at the start are missing; they read as 0.\n", {0, 0, 2}},
    {"palette_map_text", text("PALETTE MAP\nblack white\n"), text(good_blend_table),
     palette_map + "the two counts at the start are missing; they read as 0.\n", {0, 0, 2}},
    {"palette_map_directory", directory, text(good_blend_table),
     palette_map + "it is a directory, not a regular file; it is treated as missing.\n", {0, 0, 0}},
    {"palette_map_fifo", fifo, text(good_blend_table),
     palette_map + "it is a FIFO, not a regular file; it is treated as missing.\n", {0, 0, 0}},
    {"palette_map_dev_zero", endless_device, text(good_blend_table),
     palette_map + "it is a device, not a regular file; it is treated as missing.\n", {0, 0, 0}},
    {"blend_table_negative_size", text(good_palette_map), text("-1\r\n\r\n\r\n\r\n0\r\n"),
     blend_table + "the table size -1 is outside 0 to 256; no blend table loaded.\n", {4, 3, 0}},
    {"blend_table_size_beyond_64_bits", text(good_palette_map), text("99999999999999999999\r\n"),
     blend_table + "the table size is too large (beyond 64 bits); no blend table loaded.\n", {4, 3, 0}},
    {"blend_table_size_of_endless_digits", text(good_palette_map), text(endless_digits),
     blend_table + "the table size has more than 40 digits; no blend table loaded.\n", {4, 3, 0}},
    {"blend_table_size_70000", text(good_palette_map), text("70000\r\n\r\n\r\n\r\n0\r\n"),
     blend_table + "the table size 70000 is outside 0 to 256; no blend table loaded.\n", {4, 3, 0}},
    {"blend_table_header_only", text(good_palette_map), text("256\r\n\r\n"),
     blend_table + "entry [0][0] and those after it are missing; they read as 0.\n", {4, 3, 256}},
    {"blend_table_entry_of_endless_digits", text(good_palette_map), text("2\r\n\r\n\r\n\r\n0\r\n" + endless_digits),
     blend_table + "entry [0][1] has more than 40 digits; it and those after it read as 0.\n", {4, 3, 2}},
    {"blend_table_garbage", text(good_palette_map), text(garbage),
     blend_table + "no table size at the start; no blend table loaded.\n", {4, 3, 0}},
    {"blend_table_directory", text(good_palette_map), directory,
     blend_table + "it is a directory, not a regular file; it is treated as missing.\n", {4, 3, 0}},
    {"blend_table_fifo", text(good_palette_map), fifo,
     blend_table + "it is a FIFO, not a regular file; it is treated as missing.\n", {4, 3, 0}},
    {"blend_table_dev_zero", text(good_palette_map), endless_device,
     blend_table + "it is a device, not a regular file; it is treated as missing.\n", {4, 3, 0}},
    {"blend_table_without_palette_map", missing, text("-5\r\n"), palette_map + "not found in the current directory.\n",
     {0, 0, 0}},
    {"both_garbage", text(garbage), text(garbage),
     palette_map + "the two counts at the start are missing; they read as 0.\n" + blend_table +
         "no table size at the start; no blend table loaded.\n",
     {0, 0, 0}},
};

class BrokenMapFilesTest : public ViewerTest, public testing::WithParamInterface<BrokenFiles> {
protected:
    void SetUp() override {
        // The base fixture goes first; the two files are then made by relative name in the
        // directory current at that point, before either test loads them.
        ViewerTest::SetUp();
        make("PALETTE.MAP", GetParam().palette_map);
        make("GLAZEMIX.MAP", GetParam().blend_table);
    }
};

TEST_P(BrokenMapFilesTest, LoadKeepsWhatIsUsableAndTellsWhy) {
    load_shade_maps(nullptr);

    EXPECT_EQ(loaded_shade_maps.color_count, GetParam().loaded.color_count);
    EXPECT_EQ(loaded_shade_maps.map_count, GetParam().loaded.map_count);
    // With no maps the pointer must be null, not a block of no size.
    EXPECT_EQ(loaded_shade_maps.maps != nullptr, GetParam().loaded.map_count > 0);
    EXPECT_EQ(loaded_blend_table.size, GetParam().loaded.blend_table_size);
    // Compared whole, so an extra or repeated line fails too, and the palette map's problem must
    // come before the blend table's.
    EXPECT_EQ(reported_map_problems(), GetParam().message);
}

TEST_P(BrokenMapFilesTest, RunEndsNormallyWithEverythingReleased) {
    std::string why;
    // The keys are scripted before the run, as nobody is there to press them; if the script is
    // refused, the test stops instead of starting the viewer.
    ASSERT_TRUE(emupc::set_key_script("2", &why)) << why;
    testing::internal::CaptureStderr();

    EXPECT_EQ(run_mapview(), -1);

    // Ends the capture and keeps the text, which is compared with the expected message and then
    // with what the built program writes.
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(emupc::current_mode(), 0x03) << "text mode is back";
    EXPECT_EQ(loaded_shade_maps.maps, nullptr);
    EXPECT_EQ(loaded_blend_table.rows, nullptr);
    EXPECT_EQ(loaded_blend_table.size, 0);
    EXPECT_EQ(errors, GetParam().message);

    // The program itself: the same messages, exit status 255, nothing on standard output.
    const ChildEnd run = run_mapview_process("2");
    // An exit status keeps the low 8 bits, so the -1 seen above shows as 255.
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, errors);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenMapFilesTest, testing::ValuesIn(broken_files),
                         [](const testing::TestParamInfo<BrokenFiles>& files) { return std::string(files.param.name); });

}  // namespace

namespace {

using ShadeMapReadingTest = ViewerTest;

// A failed read that took a lone sign leaves the stream able to read on; one at a letter
// or at the end does not, and the maps after it stay 0 without being read.
TEST_F(ShadeMapReadingTest, ReadsOnWhereALaterReadCanStillSucceed) {
    // One colour and four maps of one entry each: the lone "-" fails map 0, 5 goes to map 1, the
    // "x" fails map 2, and the 6 behind it is not reached for map 3.
    write_file("maps.txt", "1 4\n1 2 3\n- 5\nx 6\n");
    std::FILE* file = std::fopen("maps.txt", "r");
    ASSERT_NE(file, nullptr);
    // Missing entries do not make the read as a whole fail: the result is still true.
    EXPECT_TRUE(read_shade_maps(file, "PALETTE.MAP", &loaded_shade_maps));
    std::fclose(file);
    // An ASSERT, since the loop below indexes maps[0] to maps[3].
    ASSERT_EQ(loaded_shade_maps.map_count, 4);
    const int first_entries[] = {0, 5, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded_shade_maps.maps[i][0], first_entries[i]) << "map " << i;
    // Two reads fail, at "-" and at "x", yet the first alone is told.
    EXPECT_EQ(reported_map_problems(),
              "mapview: PALETTE.MAP: entry 0 of map 0 and the numbers after it are missing; they read as 0.\n");
}

}  // namespace
