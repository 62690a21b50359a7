// mapview's command line, as the built program: a shade map file named in place of
// "PALETTE.MAP" gives the same run as that file under the default name, while
// "GLAZEMIX.MAP" still comes from the current directory; --help, --version and mistakes
// end before the screen is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "viewer_test_support.h"

namespace {

using MapviewCommandLineTest = ViewerTest;

TEST_F(MapviewCommandLineTest, NamedFileRunsAsPaletteMapDoesWithTheBlendTableOfTheCurrentDirectory) {
    const std::string maps = to_text(many_colored_file(40, 12));
    write_file("PALETTE.MAP", maps);
    write_blend_table(40);
    const ChildEnd by_default = run_mapview_process("3");
    ASSERT_EQ(by_default.status, 255);
    // Kept in memory before the second run, which writes the same two files.
    const std::string default_screen = file_contents("out.png");
    const std::string default_trace = file_contents("trace.txt");
    // Shows that the trace holds a real run; otherwise two empty files would compare equal below.
    ASSERT_NE(default_trace.find("bios set 13"), std::string::npos) << default_trace;

    // With the default file gone, the second run can get its maps from the named file alone.
    std::filesystem::remove("PALETTE.MAP");
    std::filesystem::create_directory("maps");
    write_file("maps/fog.map", maps);
    // A broken blend table beside the named file is not read; the current directory's is.
    write_file("maps/GLAZEMIX.MAP", "x\r\n");
    const ChildEnd named = run_mapview_process("3", {"maps/fog.map"});

    EXPECT_EQ(named.status, 255);
    EXPECT_EQ(named.output, "");
    EXPECT_EQ(named.errors, "");
    // EXPECT_TRUE with == keeps a mismatch from printing whole PNG files.
    EXPECT_TRUE(file_contents("out.png") == default_screen) << "the screen differs";
    EXPECT_TRUE(file_contents("trace.txt") == default_trace) << "the accesses differ";

    // The other half of the proof: this table's message must appear, not the one about a missing
    // table size that the "x" beside the named file would bring.
    write_file("GLAZEMIX.MAP", "-1\r\n");
    const ChildEnd broken_table = run_mapview_process("3", {"maps/fog.map"});
    EXPECT_EQ(broken_table.errors, "mapview: GLAZEMIX.MAP: the table size -1 is outside 0 to 256; no blend table loaded.\n");
}

TEST_F(MapviewCommandLineTest, ProblemsOfANamedFileAreToldUnderItsName) {
    // Two colours are announced and one is given, so the gap starts at colour 1.
    write_file("short.map", "2 2\n1 2 3\n");

    // After "--" the "-x" is a plain argument, so it is ignored along with other.map instead of
    // being an unknown option.
    const ChildEnd short_file = run_mapview_process("3", {"--", "short.map", "other.map", "-x"});
    EXPECT_EQ(short_file.status, 255);
    EXPECT_EQ(short_file.errors,
              "mapview: other.map -x: ignored after the file name.\n"
              "mapview: short.map: colour 1 and the numbers after it are missing; they read as 0.\n");

    const ChildEnd missing = run_mapview_process("3", {"maps/none.map"});
    // A missing file ends with the status of a normal run, not with the 1 of a command line
    // mistake.
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.errors, "mapview: maps/none.map: not found.\n");
}

TEST_F(MapviewCommandLineTest, HelpVersionAndMistakesEndBeforeTheScreenIsTouched) {
    // Standard output is matched by its start, so the help text may change after its first line;
    // standard error is matched whole. The second row has --version count even after a file name.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // its start
        std::string errors;
    } runs[] = {
        {{"--help"}, 0, "Usage: mapview [OPTION]... [MAP_FILE]\n", ""},
        {{"x.map", "--version"}, 0, "mapview " GLAZEMIX_VERSION "\n", ""},
        {{"--bogus"}, 1, "", "mapview: --bogus: unknown option (see --help).\n"},
        {{"--version=2"}, 1, "", "mapview: --version=2: takes no value.\n"},
        {{"-k", "x.map"}, 1, "", "mapview: -k: unknown option (see --help).\n"},
    };
    for (const auto& run : runs) {
        const ChildEnd result = run_mapview_process("3", run.arguments);
        EXPECT_EQ(result.status, run.status) << run.arguments[0];
        EXPECT_TRUE(result.output.starts_with(run.output)) << result.output;
        EXPECT_EQ(result.errors, run.errors);
        // A run that reaches the screen leaves out.png, as the first test relies on, so its
        // absence shows the early end.
        EXPECT_FALSE(std::filesystem::exists("out.png")) << run.arguments[0] << ": the screen was used";
    }
}

}  // namespace
