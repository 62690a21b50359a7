// shademaps' command line: every mistake told in one line on standard error with status
// 1 and the output left as it was; --help and --version; the built program's statuses
// and its default output in the current directory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "shades_test_support.h"
#include "tests/support/child_process.h"

namespace {

using CommandLineTest = ShadesTest;

struct Mistake {
    const char* name;
    std::vector<std::string> arguments;  // {pal}, {bad}, {dir} and {out} stand for files in the scratch directory
    std::string message;                 // the same stand-ins
};

void PrintTo(const Mistake& m, std::ostream* out) {
    *out << m.name;
}

const Mistake mistakes[] = {
    {"levels_zero", {"--levels=0", "{pal}", "{out}"}, "shademaps: --levels: '0' is not a whole number from 1 to 256.\n"},
    {"levels_257", {"--levels", "257", "{pal}", "{out}"}, "shademaps: --levels: '257' is not a whole number from 1 to 256.\n"},
    {"levels_not_a_number", {"--levels=3x", "{pal}", "{out}"},
     "shademaps: --levels: '3x' is not a whole number from 1 to 256.\n"},
    {"levels_without_value", {"--levels"}, "shademaps: --levels: needs a value.\n"},
    {"levels_with_a_sign", {"--levels=+3", "{pal}", "{out}"}, "shademaps: --levels: '+3' is not a whole number from 1 to 256.\n"},
    {"levels_beyond_64_bits", {"--levels=99999999999999999999999", "{pal}", "{out}"},
     "shademaps: --levels: '99999999999999999999999' is not a whole number from 1 to 256.\n"},
    {"to_five_digits", {"--to=80A0F", "{pal}", "{out}"}, "shademaps: --to: '80A0F' is not a colour RRGGBB of six hex digits.\n"},
    {"to_not_hex", {"--to=00GG00", "{pal}", "{out}"}, "shademaps: --to: '00GG00' is not a colour RRGGBB of six hex digits.\n"},
    {"palette_not_a_number", {"--palette=one", "{pal}", "{out}"},
     "shademaps: --palette: 'one' is not a whole number from 0 to 32767.\n"},
    {"six_bit_with_a_value", {"--six-bit=yes", "{pal}", "{out}"}, "shademaps: --six-bit=yes: takes no value.\n"},
    {"palette_out_of_range", {"--palette=1", "{pal}", "{out}"},
     "shademaps: {pal}: couldn't read the palette: there is no palette 1: a text palette holds one palette only.\n"},
    {"metric_unknown", {"--metric=cie94", "{pal}", "{out}"}, "shademaps: --metric: 'cie94' is not l1, rgb, lab, oklab or ciede2000.\n"},
    {"exclude_out_of_range", {"--exclude=0-300", "{pal}", "{out}"},
     "shademaps: --exclude: '0-300' is not a list of indexes 0 to 255 and ranges such as 224-255.\n"},
    {"exclude_everything", {"--exclude=0-127", "--exclude", "128-255", "{pal}", "{out}"},
     "shademaps: --exclude: leaves none of the 256 colours to choose.\n"},
    {"exclude_every_colour", {"--exclude=0-6", "{pal}", "{out}"},
     "shademaps: {pal}: couldn't make the shade maps: --exclude leaves none of the 7 colours to choose.\n"},
    {"format_unknown", {"--format=png", "{pal}", "{out}"}, "shademaps: --format: 'png' is not text, raw, palette-data, c or wad.\n"},
    {"preset_unknown", {"--preset=heretic", "{pal}", "{out}"}, "shademaps: --preset: 'heretic' is not doom.\n"},
    {"preset_with_levels", {"--preset=doom", "--levels=16", "{pal}", "{out}"},
     "shademaps: --levels: --preset=doom makes the 34 maps of a COLORMAP by its own rule.\n"},
    {"preset_with_metric", {"--metric=lab", "{pal}", "--preset", "doom", "{out}"},
     "shademaps: --metric: --preset=doom makes the 34 maps of a COLORMAP by its own rule.\n"},
    {"lump_without_wad", {"--lump=FOGMAP", "{pal}", "{out}"},
     "shademaps: --lump: names the lump of --format=wad or of --compare, neither of which is given.\n"},
    {"lump_not_a_name", {"--format=wad", "--lump=FOG MAP", "{pal}", "{out}"},
     "shademaps: --lump: 'FOG MAP' is not a lump name of 1 to 8 of A-Z, 0-9, [, ], - and _.\n"},
    {"unknown_option", {"--bogus", "{pal}", "{out}"}, "shademaps: --bogus: unknown option (see --help).\n"},
    {"short_option", {"-l", "{pal}", "{out}"}, "shademaps: -l: unknown option (see --help).\n"},
    {"value_for_help", {"--help=all", "{pal}", "{out}"}, "shademaps: --help=all: takes no value.\n"},
    {"no_names", {"--levels=4"}, "shademaps: no palette file named (see --help).\n"},
    {"name_not_an_identifier", {"--format=c", "--name=fog maps", "{pal}", "{out}"},
     "shademaps: --name: 'fog maps' is not a C identifier of letters, digits and single underscores that begins "
     "with a letter.\n"},
    {"name_without_c", {"--name=fog", "{pal}", "{out}"}, "shademaps: --name: names the arrays of --format=c only.\n"},
    {"binary_without_output", {"--format=raw", "{pal}"},
     "shademaps: --format: raw needs OUTPUT named; only text goes to PALETTE.MAP by default.\n"},
    {"missing_palette", {"{pal}.missing", "{out}"}, "shademaps: {pal}.missing: couldn't read the palette: No such file or directory.\n"},
    {"palette_a_directory", {"{dir}", "{out}"}, "shademaps: {dir}: couldn't read the palette: it is a directory.\n"},
    {"refused_palette", {"{bad}", "{out}"}, "shademaps: {bad}: couldn't read the palette: the colour count 300 is outside 0 to 256.\n"},
};

class MistakeTest : public CommandLineTest, public testing::WithParamInterface<Mistake> {
protected:
    std::string with_paths(std::string text) const {
        for (const auto& [stand_in, name] :
             {std::pair{"{pal}", "pal.txt"}, {"{bad}", "bad.txt"}, {"{dir}", "dir"}, {"{out}", "out.map"}})
            for (std::size_t at = text.find(stand_in); at != std::string::npos; at = text.find(stand_in, at + 1))
                text.replace(at, 5, path(name));
        return text;
    }
};

TEST_P(MistakeTest, IsOneLineOnStandardErrorAndTouchesNothing) {
    write_palette(asymmetric_colors);
    write_file(path("bad.txt"), "300\n1 2 3\n");
    std::filesystem::create_directory(path("dir"));
    write_file(path("out.map"), "keep me");
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(with_paths(argument));

    const Outcome run = run_shademaps(arguments);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, with_paths(GetParam().message));
    EXPECT_EQ(file_contents(path("out.map")), "keep me");
}

INSTANTIATE_TEST_SUITE_P(Mistakes, MistakeTest, testing::ValuesIn(mistakes),
                         [](const testing::TestParamInfo<Mistake>& m) { return std::string(m.param.name); });

TEST_F(CommandLineTest, AnOutputThatCannotBeWrittenIsNamedWithTheReason) {
    const std::string palette = write_palette(asymmetric_colors);
    const struct {
        std::string output;
        std::string reason;
    } outputs[] = {
        {path("no/such/out.map"), "No such file or directory"},
        // Taken whole into the buffer; the full disk shows when the file is closed.
        {"/dev/full", "No space left on device"},
    };
    for (const auto& output : outputs) {
        const Outcome run = run_shademaps({palette, output.output});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "shademaps: " + output.output + ": couldn't write: " + output.reason + ".\n");
    }
}

// A write that fails part of the way, at a file-size limit: the old output stays whole
// and nothing is left beside it.
TEST_F(CommandLineTest, AFailedWriteLeavesTheOldOutput) {
    const std::string palette = write_palette(asymmetric_colors);
    write_file(path("out.map"), "keep me");
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Some 600 bytes are written.
    const rlimit small{256, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome run = run_shademaps({palette, path("out.map")});
    setrlimit(RLIMIT_FSIZE, &before);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "shademaps: " + path("out.map") + ": couldn't write: File too large.\n");
    EXPECT_EQ(file_contents(path("out.map")), "keep me");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.directory), {}), 2) << "the palette and the output";
}

// An output in a directory that takes no new file is written where it is; a write that
// fails there cuts it where the write stopped, and says that it is now incomplete. Run
// without privileges, as root may make a file anywhere.
TEST_F(CommandLineTest, AFailedWriteInPlaceLeavesTheOutputCutAndSaysSo) {
    write_palette(asymmetric_colors);
    ASSERT_EQ(run_program(SHADEMAPS_PROGRAM, scratch.directory, {"pal.txt", "whole.map"}).status, 0);
    std::filesystem::create_directory(path("closed"));
    write_file(path("closed/out.map"), std::string(100000, 'x'));
    const bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(chown(path("closed/out.map").c_str(), unprivileged_user, unprivileged_user), 0);
        chmod(scratch.directory.c_str(), 0755);
    }
    chmod(path("closed").c_str(), 0555);
    ChildLaunch launch;
    launch.arguments = {SHADEMAPS_PROGRAM, "pal.txt", "closed/out.map"};
    launch.directory = scratch.directory;
    launch.file_size_limit = 256;
    launch.unprivileged = as_root;
    const ChildEnd run = run_child(launch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "shademaps: closed/out.map: couldn't write: File too large; closed/out.map is now incomplete.\n");
    EXPECT_EQ(file_contents(path("closed/out.map")), file_contents(path("whole.map")).substr(0, 256));
}

// The palette is never the output, whatever the names: it is refused before anything is
// written, and the palette stays as it was.
TEST_F(CommandLineTest, ThePaletteIsNotTakenAsTheOutput) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // in the scratch directory
        std::string palette, output;
    } cases[] = {
        {"same name", {"pal.txt", "pal.txt"}, "pal.txt", "pal.txt"},
        {"symbolic link", {"pal.txt", "link.txt"}, "pal.txt", "link.txt"},
        {"hard link", {"--format=palette-data", "hard.txt", "pal.txt"}, "hard.txt", "pal.txt"},
        {"the default output", {"PALETTE.MAP"}, "PALETTE.MAP", "PALETTE.MAP"},
    };
    const std::string palette = write_palette(asymmetric_colors);
    write_palette(asymmetric_colors, "PALETTE.MAP");
    std::filesystem::create_symlink("pal.txt", path("link.txt"));
    std::filesystem::create_hard_link(palette, path("hard.txt"));
    const std::string palette_text = file_contents(palette);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = run_program(SHADEMAPS_PROGRAM, scratch.directory, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "shademaps: " + c.output + ": couldn't write: it is the same file as the palette " + c.palette + ".\n");
        EXPECT_EQ(file_contents(palette), palette_text);
        EXPECT_EQ(file_contents(path("PALETTE.MAP")), palette_text);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.directory), {}), 4) << "no file left beside";
}

TEST_F(CommandLineTest, HelpAndVersionGoToStandardOutput) {
    const Outcome help = run_shademaps({"--help", "--bogus"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: shademaps [OPTION]... PALETTE [OUTPUT]\n")) << help.out;
    for (const char* option : {"--levels=M", "--to=RRGGBB", "--format=FORMAT", "palette-data", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    const Outcome version = run_shademaps({"--version", "pal.txt"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "shademaps " GLAZEMIX_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// A fog colour that no colour the maps may choose comes within CIEDE2000 10 of is told
// in one line, the nearest colour and its distance with it; the maps are made all the same.
TEST_F(CommandLineTest, AFogColourThePaletteCannotReachIsTold) {
    const std::string palette = write_palette({{255, 255, 255}, {200, 40, 40}, {128, 128, 128}});
    const struct {
        std::vector<std::string> options;
        std::string errors;
    } cases[] = {
        // Figures of an independent CIEDE2000 (Sharma, Wu and Dalal's formulas) on the
        // colours as the DAC shows them.
        {{"--to=405060"}, "shademaps: --to: 405060 is farther than CIEDE2000 10 from every colour the maps may "
                          "choose; the nearest is colour 2, #828282, at 21.4.\n"},
        {{"--to=708090"}, ""},  // 9.04 from the grey
        {{"--to=8090A0"}, ""},  // 10.045: within 10 to a tenth
        {{"--to=#C83028"}, ""},
        {{"--to=C83028", "--exclude=1"}, "shademaps: --to: C83028 is farther than CIEDE2000 10 from every colour the "
                                         "maps may choose; the nearest is colour 2, #828282, at 29.1.\n"},
        // Black is the target of every run without --to, and no fog asked for.
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--levels=4", palette, path("out.map")});
        const Outcome run = run_shademaps(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.errors);
        EXPECT_TRUE(file_contents(path("out.map")).starts_with("3\r\n4\r\n"));
    }
}

// The palette is read by glazemix's reader, with its options and its warnings.
TEST_F(CommandLineTest, PaletteOptionsAndWarningsAreGlazemixs) {
    std::string raw(2 * 768, '\0');
    raw[768] = '\x3F';
    write_file(path("two.raw"), raw);
    const Outcome chosen = run_shademaps({"--palette=1", "--levels=1", path("two.raw"), path("out.map")});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    // 256 colours, one map, then palette 1's first colour in DAC units.
    EXPECT_EQ(file_contents(path("out.map")).substr(0, 20), "256\r\n1\r\n\r\n63 0 0\r\n0 ");

    write_file(path("short.txt"), "2\n10 20 30\n");
    const Outcome warned = run_shademaps({"--levels=1", path("short.txt"), path("out.map")});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "shademaps: " + path("short.txt") +
                              ": line 2: the palette ends after 3 of its 6 components; the remaining 3 components "
                              "repeat 30.\n");
}

// Options stand anywhere among the names; "--" ends them, so that a name may begin with a
// dash; a name beyond the two is ignored, and said to be.
TEST_F(CommandLineTest, OptionsStandAnywhereAmongTheNamesUntilTwoDashes) {
    write_palette(asymmetric_colors, "-pal.txt");
    const struct {
        std::vector<std::string> arguments;
        std::string written;  // its first bytes
        std::string errors;
    } cases[] = {
        {{path("-pal.txt"), "--levels=3", path("out.map")}, "7\r\n3\r\n", ""},
        {{path("-pal.txt"), path("out.map"), "--levels", "4", path("more.map")}, "7\r\n4\r\n",
         "shademaps: " + path("more.map") + ": ignored after the two file names.\n"},
        {{"--levels=2", "--", path("-pal.txt"), path("out.map"), "--levels=5"}, "7\r\n2\r\n",
         "shademaps: --levels=5: ignored after the two file names.\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = run_shademaps(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.errors);
        EXPECT_EQ(file_contents(path("out.map")).substr(0, 6), c.written);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.directory), {}), 2) << "the palette and the output";
    }
}

TEST_F(CommandLineTest, TheProgramWritesPaletteMapInTheCurrentDirectoryAndSaysNothing) {
    write_palette(asymmetric_colors);

    const Outcome made = run_program(SHADEMAPS_PROGRAM, scratch.directory, {"pal.txt"});
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(file_contents(path("PALETTE.MAP")).substr(0, 7), "7\r\n32\r\n");

    const Outcome refused = run_program(SHADEMAPS_PROGRAM, scratch.directory, {"--format=gif", "pal.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "shademaps: --format: 'gif' is not text, raw, palette-data, c or wad.\n");

    const Outcome version = run_program(SHADEMAPS_PROGRAM, scratch.directory, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "shademaps " GLAZEMIX_VERSION "\n");
}

}  // namespace
