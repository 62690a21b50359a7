/*
 * Builds the input files of the viewer's tests, starts the built program and keeps the tests apart
 * from one another. The contents come from small formulas, so a test can work out any expected
 * byte again without stored data, and neighbouring values mostly differ, so a shifted read shows
 * up. Map files go to the current directory, which the fixture's SetUp turns into a scratch
 * directory and TearDown turns back. The loaded maps and the frame buffer are globals shared by
 * all tests in the process, so TearDown has to release and clear them.
 */
#include "viewer_test_support.h"

#include <cstdint>
#include <cstdlib>

#include "display/display.h"
#include "emupc/emupc_testing.h"
#include "display/map_data.h"
#include "mapdata/map_problem.h"

std::string to_text(const ShadeMapFile& file) {
    std::string text = std::to_string(file.color_count) + "\n" + std::to_string(file.map_count) + "\n";
    // Takes three numbers at a time, so the palette's length must be a multiple of 3.
    for (std::size_t i = 0; i < file.palette.size(); i += 3)
        text += std::to_string(file.palette[i]) + " " + std::to_string(file.palette[i + 1]) + " " +
                std::to_string(file.palette[i + 2]) + "\n";
    for (const std::vector<int>& map : file.maps) {
        for (std::size_t j = 0; j < map.size(); ++j)
            text += std::to_string(map[j]) + (j + 1 == map.size() ? "\n" : " ");
    }
    return text;
}

// The middle component runs from 63 down to 3, so no colour is black; colour 0 is 9, 63, 30. It
// repeats after 61 colours, but the first component differs by then. Neighbouring map entries lie
// 7 apart modulo the colour count, so a count of 1 or 7 would give maps of a single value.
ShadeMapFile many_colored_file(int colors, int maps) {
    ShadeMapFile file;
    file.color_count = colors;
    file.map_count = maps;
    for (int i = 0; i < colors; ++i) {
        file.palette.push_back((i * 5 + 9) % 64);
        file.palette.push_back(63 - i % 61);
        file.palette.push_back((i * 11 + 30) % 64);
    }
    for (int m = 0; m < maps; ++m) {
        std::vector<int> map;
        for (int j = 0; j < colors; ++j)
            map.push_back((m * 13 + j * 7 + 3) % colors);
        file.maps.push_back(map);
    }
    return file;
}

// The size and three blank lines come first, then one entry a line with CR LF, row after row.
void write_blend_table(int n) {
    std::string text = std::to_string(n) + "\r\n\r\n\r\n\r\n";
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            text += std::to_string((r * 7 + c) % n) + "\r\n";
    write_file("GLAZEMIX.MAP", text);
}

// Map 0 begins 5, 16, 27 and map 1 begins at 42; the mask wraps values past 255 round to stay
// within a byte.
std::string byte_maps(int count) {
    std::string bytes;
    for (int m = 0; m < count; ++m)
        for (int j = 0; j < 256; ++j)
            bytes += static_cast<char>((m * 37 + j * 11 + 5) & 0xFF);
    return bytes;
}

// Components pass 63 from the tenth on (9 * 7 + 3 = 66), so a palette shown without conversion to
// DAC units would look wrong. The second palette starts at 104 instead of 3, which tells the two
// apart.
std::string playpal(int palettes) {
    std::string bytes;
    for (int p = 0; p < palettes; ++p)
        for (int i = 0; i < 768; ++i)
            bytes += static_cast<char>((p * 101 + i * 7 + 3) & 0xFF);
    return bytes;
}

// Rows and columns have different factors, so swapped indexes are noticed: [1][0] is 3 but [0][1]
// is 5.
std::string blend_bytes() {
    std::string bytes;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            bytes += static_cast<char>((r * 3 + c * 5) & 0xFF);
    return bytes;
}

// The map count follows the 768 palette bytes as two bytes, low byte first: 34 is written as 0x22,
// 0x00.
std::string palette_data(int maps) {
    std::string bytes;
    for (int i = 0; i < 768; ++i)
        bytes += static_cast<char>((i * 5) % 64);
    bytes += static_cast<char>(maps & 0xFF);
    bytes += static_cast<char>(maps >> 8);
    return bytes + byte_maps(maps) + blend_bytes();
}

std::string dac_units(const std::string& eight_bit) {
    std::string units;
    // The cast to unsigned comes before the shift because char may be signed: 0xFC has to become
    // 63, not a negative number.
    for (char c : eight_bit)
        units += static_cast<char>(static_cast<std::uint8_t>(c) >> 2);
    return units;
}

ChildEnd run_mapview_process(const std::string& keys, const std::vector<std::string>& arguments) {
    ChildLaunch launch;
    launch.arguments = {MAPVIEW_PATH};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = own_environment("VGA_");
    // The output names are relative, so the picture and the trace land beside the map files the
    // test wrote.
    launch.environment.insert(launch.environment.end(), {"VGA_VIDEO=headless", "VGA_KEYS=" + keys,
                                                         "VGA_SCREENSHOT=out.png", "VGA_TRACE=trace.txt"});
    return run_child(launch);
}

std::string reported_map_problems() {
    testing::internal::CaptureStderr();
    report_map_problems();
    return testing::internal::GetCapturedStderr();
}

void ViewerTest::SetUp() {
    emupc::reset();
    // Must be remembered before the change of directory, as TearDown goes back to it.
    previous_directory = std::filesystem::current_path();
    std::filesystem::current_path(scratch.directory);
}

// The maps are released before their record is cleared, because the release needs the pointers and
// counts in it. The old directory is restored last, but still before the fixture's destructor
// destroys the scratch directory.
void ViewerTest::TearDown() {
    release_map_data();
    loaded_shade_maps = ShadeMapSet{};
    // The programs never release the frame buffer; every test's init_display makes one.
    std::free(display_geometry.frame_buffer);
    // Drops the pointer just freed, so the next test starts without a frame buffer.
    display_geometry = DisplayGeometry{};
    // Captured and dropped, so messages a test did not ask for stay out of its output.
    reported_map_problems();
    std::filesystem::current_path(previous_directory);
}
