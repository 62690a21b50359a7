// The glazemix program as a user starts it: a process with its own environment, standard
// input at its end, headless; its console texts, exit statuses, files and screenshot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "colour/engine_rules.h"
#include "test_support.h"
#include "tests/support/wad_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/png_reader.h"

namespace {

const std::string usage_text =
    "\n\nGLAZEMIX -- Creates palette maps for transparency.\n\n"
    "Usage:  GLAZEMIX <palettefilename> <outputfilename>\n\n"
    "For example:  'GLAZEMIX vantorpal.pal vantorpal.map'\n"
    "would create transparent palettes based on vantorpal.pal\n"
    "save them in glazemix.map.\n\n";

const std::string banner_text =
    "\n\n\nGLAZEMIX, by the glazemix developers.\n"
    "Bug reports and palettes welcome: see man glazemix.\n\n";

const std::string black_white_file = "2\r\n\r\n\r\n\r\n0\r\n0\r\n0\r\n1\r\n";

// What a run may be given besides its arguments and settings.
struct RunLimits {
    // As a user without privileges (nobody), when the tests run as root, who may write
    // every file; the scratch directory is then open to every user.
    bool unprivileged = false;
    rlim_t file_size = RLIM_INFINITY;
};

bool running_as_root() {
    return geteuid() == 0;
}

class GlazemixProcess : public testing::Test {
protected:
    ScratchDirectory scratch;

    // Starts glazemix in the scratch directory with `arguments` and only the VGA_*
    // settings given (VGA_VIDEO=headless unless set), standard input /dev/null.
    Child start(const std::vector<std::string>& arguments, std::vector<std::string> environment = {},
                const RunLimits& limits = {}) {
        ChildLaunch launch;
        launch.arguments = {GLAZEMIX_PROGRAM};
        launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
        if (std::none_of(environment.begin(), environment.end(),
                         [](const std::string& e) { return e.starts_with("VGA_VIDEO="); }))
            environment.push_back("VGA_VIDEO=headless");
        launch.environment = environment;
        launch.directory = scratch.directory;
        launch.file_size_limit = limits.file_size;
        launch.unprivileged = limits.unprivileged;
        if (limits.unprivileged && running_as_root())
            chmod(scratch.directory.c_str(), 0777);
        return start_child(launch);
    }

    ChildEnd run(const std::vector<std::string>& arguments, std::vector<std::string> environment = {},
                 const RunLimits& limits = {}) {
        Child child = start(arguments, std::move(environment), limits);
        const ChildEnd end = finish_child(child);
        EXPECT_EQ(end.signal, 0) << "ended by signal " << end.signal;
        return end;
    }
};

TEST_F(GlazemixProcess, FewerThanTwoNamesPrintUsage) {
    write_file(scratch.path("pal.txt"), "2 0 0 0 255 255 255");
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"pal.txt"}}) {
        const ChildEnd o = run(arguments);
        EXPECT_EQ(o.output, usage_text);
        EXPECT_EQ(o.errors, "");
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(scratch.names(), std::vector<std::string>{"pal.txt"});
    }
}

// The system's reason follows on standard error.
TEST_F(GlazemixProcess, UnopenableFileIsNamedBeforeTheUsage) {
    write_file(scratch.path("pal.txt"), "2 0 0 0 255 255 255");
    write_file(scratch.path("out.map"), "keep me");

    ChildEnd o = run({"missing.txt", "out.map"});
    EXPECT_EQ(o.output, "Couldn't open missing.txt.\n\n\n" + usage_text);
    EXPECT_EQ(o.errors, "glazemix: missing.txt: No such file or directory.\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(file_contents(scratch.path("out.map")), "keep me");

    o = run({"pal.txt", "no/such/dir/out.map"});
    EXPECT_EQ(o.output, "Couldn't open no/such/dir/out.map.\n\n\n" + usage_text);
    EXPECT_EQ(o.errors, "glazemix: no/such/dir/out.map: No such file or directory.\n");
    EXPECT_EQ(o.status, 1);
}

TEST_F(GlazemixProcess, CompleteRunWritesTheTableAndEndsWith255) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    write_file(scratch.path("out.map"), std::string(5000, 'x'));
    const ChildEnd o = run({"pal.txt", "out.map", "extra.map", "--", "-more"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.output, banner_text);
    EXPECT_EQ(o.errors, "glazemix: extra.map -more: ignored after the two file names.\n");
    EXPECT_EQ(file_contents(scratch.path("out.map")), black_white_file);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.map", "pal.txt"}));
}

TEST_F(GlazemixProcess, HelpAndVersionGoToStandardOutput) {
    const ChildEnd help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with(usage_text)) << help.output;
    for (const char* listed : {"--version", "--palette=K", "--six-bit", "GIF", "Paint.NET", "palette data file",
                               "--format=FORMAT", "text", "raw", "png", "--blend=MODE", "subtract", "screen", "--ratio=P",
                               "--linear", "--exclude=LIST", "--metric=METRIC", "lab", "--batch", "--name=NAME"})
        EXPECT_NE(help.output.find(listed), std::string::npos) << listed;
    EXPECT_EQ(help.errors, "");
    const ChildEnd version = run({"--version", "pal.txt", "out.map"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.output.starts_with("glazemix ")) << version.output;
    EXPECT_EQ(std::count(version.output.begin(), version.output.end(), '\n'), 1);
    EXPECT_TRUE(scratch.names().empty());
}

// A mistake in the options is one line on standard error, and no file is opened.
TEST_F(GlazemixProcess, MistakenOptionsTouchNothing) {
    write_file(scratch.path("pal.txt"), "2 0 0 0 255 255 255");
    write_file(scratch.path("out.map"), "keep me");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--bogus", "pal.txt", "out.map"}, "glazemix: --bogus: unknown option (see --help).\n"},
        {{"-x", "pal.txt", "out.map"}, "glazemix: -x: unknown option (see --help).\n"},
        {{"--help=yes", "pal.txt", "out.map"}, "glazemix: --help=yes: takes no value.\n"},
        {{"--palette=x", "pal.txt", "out.map"}, "glazemix: --palette: 'x' is not a whole number from 0 to 32767.\n"},
        {{"--palette=-1", "pal.txt", "out.map"}, "glazemix: --palette: '-1' is not a whole number from 0 to 32767.\n"},
        {{"--palette=32768", "pal.txt", "out.map"}, "glazemix: --palette: '32768' is not a whole number from 0 to 32767.\n"},
        {{"--six-bit=1", "pal.txt", "out.map"}, "glazemix: --six-bit=1: takes no value.\n"},
        {{"--palette"}, "glazemix: --palette: needs a value.\n"},
        {{"--format=jpeg", "pal.txt", "out.map"}, "glazemix: --format: 'jpeg' is not text, raw, c, png or wad.\n"},
        {{"--form", "C", "pal.txt", "out.map"}, "glazemix: --format: 'C' is not text, raw, c, png or wad.\n"},
        {{"--format"}, "glazemix: --format: needs a value.\n"},
        {{"--blend=overlay", "pal.txt", "out.map"},
         "glazemix: --blend: 'overlay' is not mix, add, subtract, multiply or screen.\n"},
        {{"--ratio=0", "pal.txt", "out.map"}, "glazemix: --ratio: '0' is not a whole number from 1 to 99.\n"},
        {{"--ratio", "100", "pal.txt", "out.map"}, "glazemix: --ratio: '100' is not a whole number from 1 to 99.\n"},
        {{"--ratio=25%", "pal.txt", "out.map"}, "glazemix: --ratio: '25%' is not a whole number from 1 to 99.\n"},
        {{"--ratio=25", "--blend=add", "pal.txt", "out.map"}, "glazemix: --ratio: mixes only with --blend=mix.\n"},
        {{"--blend=screen", "--linear", "pal.txt", "out.map"}, "glazemix: --linear: mixes only with --blend=mix.\n"},
        {{"--linear=yes", "pal.txt", "out.map"}, "glazemix: --linear=yes: takes no value.\n"},
        {{"--metric=cie94", "pal.txt", "out.map"}, "glazemix: --metric: 'cie94' is not l1, rgb, lab, oklab or ciede2000.\n"},
        {{"--exclude=0-300", "pal.txt", "out.map"},
         "glazemix: --exclude: '0-300' is not a list of indexes 0 to 255 and ranges such as 224-255.\n"},
        {{"--exclude=0-127", "--exclude", "128-255", "pal.txt", "out.map"},
         "glazemix: --exclude: leaves none of the 256 colours to choose.\n"},
        {{"--format=c", "--name=int", "pal.txt", "out.map"}, "glazemix: --name: 'int' is a C or C++ keyword.\n"},
        {{"--name=glass", "pal.txt", "out.map"}, "glazemix: --name: names the arrays of --format=c only.\n"},
        {{"--preset=doom", "pal.txt", "out.map"}, "glazemix: --preset: 'doom' is not boom.\n"},
        {{"--preset=boom", "--metric=lab", "pal.txt", "out.map"},
         "glazemix: --metric: --preset=boom has the engines' own rule, which it would change.\n"},
        {{"--blend=add", "pal.txt", "--preset=boom", "out.map"},
         "glazemix: --blend: --preset=boom has the engines' own rule, which it would change.\n"},
        {{"--preset=boom", "--suggest=new.gpl", "--free=1", "pal.txt", "out.map"},
         "glazemix: --free: suggests colours for the blend rules, not for --preset=boom's.\n"},
        {{"--lump=WATERMAP", "pal.txt", "out.map"},
         "glazemix: --lump: names the lump of --format=wad or of --compare, neither of which is given.\n"},
        {{"--format=wad", "--lump=FOG.MAP", "pal.txt", "out.map"},
         "glazemix: --lump: 'FOG.MAP' is not a lump name of 1 to 8 of A-Z, 0-9, [, ], - and _.\n"},
        {{"--format=wad", "--lump=TRANSLUCENT", "pal.txt", "out.map"},
         "glazemix: --lump: 'TRANSLUCENT' is not a lump name of 1 to 8 of A-Z, 0-9, [, ], - and _.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ChildEnd o = run(c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.output, "");
        EXPECT_EQ(o.errors, c.message);
        EXPECT_EQ(file_contents(scratch.path("out.map")), "keep me");
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.map", "pal.txt"}));
    }
}

TEST_F(GlazemixProcess, EachFormatAsTheProgramWritesIt) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    const struct {
        std::vector<std::string> arguments;
        std::string file;
    } cases[] = {
        {{"--format=text", "pal.txt", "out.map"}, black_white_file},
        {{"--format=raw", "pal.txt", "out.raw"}, std::string("\0\0\0\1", 4)},
        {{"--format", "c", "pal.txt", "out/../bw-table.h"},
         "/* Blend table of 2 colours, made by glazemix.\n"
         "   Palette: pal.txt\n"
         "   Options: --format=c\n"
         "   Entry [r][c] is the palette index nearest to the blend of colours r and c.\n"
         "   bw_table_palette[i] is colour i: red, green and blue in 8 bits. */\n"
         "#ifndef GLAZEMIX_BW_TABLE_H\n#define GLAZEMIX_BW_TABLE_H\n\n"
         "static const unsigned char bw_table[2][2] = {\n    {0, 0},\n    {0, 1},\n};\n\n"
         "static const unsigned char bw_table_palette[2][3] = {\n    {0, 0, 0},\n    {255, 255, 255},\n};\n\n"
         "#endif\n"},
        {{"pal.txt", "--name=bw", "--format=c", "out.h"},
         "/* Blend table of 2 colours, made by glazemix.\n"
         "   Palette: pal.txt\n"
         "   Options: --name=bw --format=c\n"
         "   Entry [r][c] is the palette index nearest to the blend of colours r and c.\n"
         "   bw_palette[i] is colour i: red, green and blue in 8 bits. */\n"
         "#ifndef GLAZEMIX_BW_H\n#define GLAZEMIX_BW_H\n\n"
         "static const unsigned char bw[2][2] = {\n    {0, 0},\n    {0, 1},\n};\n\n"
         "static const unsigned char bw_palette[2][3] = {\n    {0, 0, 0},\n    {255, 255, 255},\n};\n\n"
         "#endif\n"},
    };
    std::filesystem::create_directory(scratch.path("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ChildEnd o = run(c.arguments);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.output, banner_text);
        EXPECT_EQ(o.errors, "");
        EXPECT_EQ(file_contents(scratch.path(c.arguments.back())), c.file);
    }
    const ChildEnd o = run({"--format=png", "pal.txt", "out.png"});
    EXPECT_EQ(o.status, 255);
    const RgbImage png = read_png(scratch.path("out.png"));
    ASSERT_EQ(png.width, 2);
    ASSERT_EQ(png.height, 2);
    EXPECT_EQ(png.rgb, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}));
}

// In a format written only at the end, a stop writes nothing, leaving an old output as it
// was, and says so once the text screen is back; the run is still a run.
TEST_F(GlazemixProcess, KeystrokeStopInAnotherFormatIsTold) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    write_file(scratch.path("out.raw"), "the old table");
    const ChildEnd o = run({"--format=raw", "pal.txt", "out.raw"}, {"VGA_KEYS=0", "VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.output, banner_text);
    EXPECT_EQ(o.errors, "glazemix: out.raw: stopped by a keystroke; the file is left as it was.\n");
    EXPECT_EQ(file_contents(scratch.path("out.raw")), "the old table");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.raw", "pal.txt", "trace.txt"}));
    const std::string trace = file_contents(scratch.path("trace.txt"));
    EXPECT_TRUE(trace.ends_with("key check FF\nkey read 0D\nbios set 03\n"));
}

TEST_F(GlazemixProcess, AnExclusionThatLeavesNoColourOfThePaletteIsReported) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    const ChildEnd o = run({"--exclude=0-1", "pal.txt", "out.map"}, {"VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.errors, "glazemix: pal.txt: couldn't build the blend table: --exclude leaves none of the 2 colours to choose.\n");
    EXPECT_TRUE(file_contents(scratch.path("trace.txt")).ends_with("bios set 03\n"));
}

// Options stand anywhere among the names, as in every GNU program; "--" ends them, so
// that a name may begin with a dash.
TEST_F(GlazemixProcess, OptionsStandAnywhereAmongTheNamesUntilTwoDashes) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    write_file(scratch.path("-pal"), "2\r\n0 0 0\r\n255 255 255\r\n");
    const std::string raw("\0\0\0\1", 4);
    const struct {
        std::vector<std::string> arguments;
        std::string output;  // the name written
        std::string table;
    } cases[] = {
        {{"pal.txt", "--format=raw", "out.map"}, "out.map", raw},
        {{"pal.txt", "out.map", "--format", "raw"}, "out.map", raw},
        {{"--", "-pal", "out.map"}, "out.map", black_white_file},
        {{"pal.txt", "--", "--format=raw"}, "--format=raw", black_white_file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const ChildEnd o = run(c.arguments);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.errors, "");
        EXPECT_EQ(file_contents(scratch.path(c.output)), c.table);
        std::filesystem::remove(scratch.path(c.output));
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"-pal", "pal.txt"}));
    }
}

TEST_F(GlazemixProcess, KeystrokeStopsTheRunWithoutAFurtherWait) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    const ChildEnd o = run({"pal.txt", "out.map"}, {"VGA_KEYS=0", "VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.output, banner_text);
    EXPECT_EQ(file_contents(scratch.path("out.map")), "10\r\n\r\n");
    // One poll, which finds the key, and the read that takes it; then text mode again.
    const std::string trace = file_contents(scratch.path("trace.txt"));
    const auto keyboard_start = trace.find("key ");
    ASSERT_NE(keyboard_start, std::string::npos);
    EXPECT_EQ(trace.substr(keyboard_start), "key check FF\nkey read 0D\nbios set 03\n");
}

// Standard input that is no terminal is the script's, never the keyboard: a `while read`
// loop keeps its list and gets every table whole, and piped bytes stop nothing.
TEST_F(GlazemixProcess, StandardInputIsTheScriptsNotTheKeyboard) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    ASSERT_EQ(run({"pal.txt", "whole.map"}).status, 255);
    const std::string whole = file_contents(scratch.path("whole.map"));
    write_file(scratch.path("list"), "a.map\nb.map\nc.map\n");
    write_file(scratch.path("keys"), "x\n");
    ChildLaunch loop;
    loop.arguments = {"/bin/sh", "-c", "while read name; do \"$0\" pal.txt \"$name\"; done", GLAZEMIX_PROGRAM};
    loop.environment = {"VGA_VIDEO=headless"};
    loop.directory = scratch.directory;
    loop.input = {Stream::file, scratch.path("list")};
    ChildLaunch piped = loop;
    piped.arguments = {GLAZEMIX_PROGRAM, "pal.txt", "d.map"};
    piped.input = {Stream::file, scratch.path("keys")};
    for (const ChildLaunch& launch : {loop, piped}) {
        const ChildEnd end = run_child(launch);
        EXPECT_EQ(end.status, 255) << describe(end) << end.errors;
    }
    for (const char* name : {"a.map", "b.map", "c.map", "d.map"})
        EXPECT_TRUE(file_contents(scratch.path(name)) == whole) << name;
}

// A batch run: no keystroke read (a waiting one, the terminal's), no window, nothing on
// standard output, and a status make understands.
TEST_F(GlazemixProcess, BatchRunReadsNoKeyAndEndsWithAStatusForMake) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    write_file(scratch.path("bad.txt"), "300\n1 2 3\n");
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    } cases[] = {
        {{"--batch", "pal.txt", "out.map"}, 0, ""},
        {{"pal.txt", "out.map", "--batch"}, 0, ""},
        {{"--batch", "missing.txt", "out.map"}, 1, "glazemix: missing.txt: No such file or directory.\n"},
        {{"--batch", "bad.txt", "out.map"}, 1,
         "glazemix: bad.txt: couldn't read the palette: the colour count 300 is outside 0 to 256.\n"},
        {{"--batch", "pal.txt"}, 1, "glazemix: no output file named (see --help).\n"},
        {{"--batch"}, 1, "glazemix: no palette file named (see --help).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::filesystem::remove(scratch.path("out.map"));
        const ChildEnd o = run(c.arguments, {"VGA_KEYS=0"});
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.output, "");
        EXPECT_EQ(o.errors, c.errors);
        EXPECT_EQ(std::filesystem::exists(scratch.path("out.map")), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(file_contents(scratch.path("out.map")), black_white_file);
        }
    }

    // With a display there and VGA_VIDEO unset, no window: the window's library is never
    // loaded (the loader's account, LD_DEBUG=files).
    const ChildEnd headless = run({"--batch", "pal.txt", "out.map"}, {"VGA_VIDEO=", "DISPLAY=:0", "LD_DEBUG=files"});
    EXPECT_EQ(headless.status, 0);
    EXPECT_NE(headless.errors.find("calling init"), std::string::npos) << "the loader's account is there";
    EXPECT_EQ(headless.errors.find("libSDL2"), std::string::npos) << headless.errors;

    // From a terminal the run ends by itself, without waiting for a key.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ChildLaunch launch;
    launch.arguments = {GLAZEMIX_PROGRAM, "--batch", "pal.txt", "out.map"};
    launch.environment = {"VGA_VIDEO=headless"};
    launch.directory = scratch.directory;
    launch.terminal = ttyname(slave);
    launch.input.kind = Stream::terminal;
    const ChildEnd from_terminal = run_child(launch, std::chrono::seconds(30));
    close(slave);
    close(master);
    EXPECT_EQ(from_terminal.status, 0) << describe(from_terminal);
    EXPECT_EQ(from_terminal.output, "");
}

// When OUTPUT is the program's own standard output (by /dev/stdout, /proc/self/fd/1 or
// the name of the file it goes to), the table has that stream alone: the banner and the
// other console texts go to standard error.
TEST_F(GlazemixProcess, TableAloneOnStandardOutput) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    const std::string couldnt_open_missing = "Couldn't open missing.txt.\n\n\n" + usage_text;
    const struct {
        std::string command;
        std::string table;
        std::string errors;
    } cases[] = {
        {"\"$0\" pal.txt /dev/stdout | cat > t.map", black_white_file, banner_text},
        {"\"$0\" pal.txt /proc/self/fd/1 | cat > t.map", black_white_file, banner_text},
        {"\"$0\" --format=raw pal.txt /dev/stdout > t.map", std::string("\0\0\0\1", 4), banner_text},
        {"\"$0\" pal.txt t.map > t.map", black_white_file, banner_text},
        {"\"$0\" missing.txt /dev/stdout > t.map", "",
         couldnt_open_missing + "glazemix: missing.txt: No such file or directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ChildLaunch shell;
        shell.arguments = {"/bin/sh", "-c", c.command, GLAZEMIX_PROGRAM};
        shell.environment = {"VGA_VIDEO=headless"};
        shell.directory = scratch.directory;
        const ChildEnd end = run_child(shell);
        EXPECT_EQ(end.output, "");
        EXPECT_EQ(end.errors, c.errors);
        EXPECT_EQ(file_contents(scratch.path("t.map")), c.table);
    }
    // A report sent to standard output has it alone too.
    ChildLaunch reported;
    reported.arguments = {GLAZEMIX_PROGRAM, "--report=/dev/stdout", "pal.txt", "out.map"};
    reported.environment = {"VGA_VIDEO=headless"};
    reported.directory = scratch.directory;
    const ChildEnd end = run_child(reported);
    EXPECT_EQ(end.errors, banner_text);
    EXPECT_TRUE(end.output.starts_with("glazemix: pal.txt: a blend table of 2 x 2 cells")) << end.output;
}

TEST_F(GlazemixProcess, RefusedPaletteIsReportedAfterTheModeIsBack) {
    write_file(scratch.path("pal.txt"), "300\n1 2 3\n");
    const ChildEnd o = run({"pal.txt", "out.map"}, {"VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.errors, "glazemix: pal.txt: couldn't read the palette: the colour count 300 is outside 0 to 256.\n");
    EXPECT_EQ(file_contents(scratch.path("out.map")), "");
    // No key wait: the trace ends with the mode set back, with no keyboard access.
    const std::string trace = file_contents(scratch.path("trace.txt"));
    EXPECT_EQ(trace.find("key "), std::string::npos);
    EXPECT_TRUE(trace.ends_with("bios set 03\n")) << trace.substr(trace.size() - std::min<std::size_t>(trace.size(), 80));
}

// A full disk: found whether the whole table or only the header of a stopped build was
// written, and told after the mode is back, in place of the banner.
TEST_F(GlazemixProcess, FailedWriteIsReportedAfterTheModeIsBack) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    for (const char* keys : {"VGA_KEYS=", "VGA_KEYS=0"}) {
        SCOPED_TRACE(keys);
        const ChildEnd o = run({"pal.txt", "/dev/full"}, {keys, "VGA_TRACE=trace.txt"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.output, "");
        EXPECT_EQ(o.errors, "glazemix: /dev/full: couldn't write: No space left on device.\n");
        const std::string trace = file_contents(scratch.path("trace.txt"));
        EXPECT_TRUE(trace.ends_with("bios set 03\n")) << trace.substr(trace.size() - std::min<std::size_t>(trace.size(), 80));
    }
}

// A palette that never ends is refused after a bounded read, with the reason.
TEST_F(GlazemixProcess, EndlessPalettesAreRefused) {
    const std::string prefix = "glazemix: ";
    ChildEnd o = run({"/dev/zero", "out.map"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, prefix + "/dev/zero: couldn't read the palette: it is no text, and larger than any binary "
                              "palette (16843266 bytes).\n");

    // A line of digits that never stops, from a writer that only stops when nobody reads.
    const std::string fifo = scratch.path("digits");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int out = open(fifo.c_str(), O_WRONLY);
        const std::string digits(4096, '7');
        while (write(out, digits.data(), digits.size()) > 0) {
        }
        _exit(0);
    }
    o = run({"digits", "out.map"});
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, prefix + "digits: couldn't read the palette: its first line goes on beyond 1048576 bytes, "
                              "longer than any palette's.\n");
}

TEST_F(GlazemixProcess, PaletteOptionChoosesARawPalette) {
    std::string two_palettes(1536, '\0');
    two_palettes[768] = '\x3F';  // palette 1 begins with a 6-bit red
    write_file(scratch.path("pals.raw"), two_palettes);
    ChildEnd o = run({"--palette=1", "pals.raw", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.errors, "");
    EXPECT_TRUE(file_contents(scratch.path("out.map")).starts_with("256\r\n\r\n\r\n\r\n0\r\n")) << "not a table";

    o = run({"--palette", "2", "pals.raw", "out.map"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.errors, "glazemix: pals.raw: couldn't read the palette: there is no palette 2: its 1536 bytes hold 2 "
                     "palettes, 0 to 1.\n");
}

// What the reading let pass is told on standard error once the text mode is back, before
// the banner; the run, its table and its status are what they always were.
TEST_F(GlazemixProcess, PaletteWarningsFollowTheRun) {
    write_file(scratch.path("short.txt"), "2\n0 0 0\n255 x\n");
    ChildEnd o = run({"short.txt", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.output, banner_text);
    EXPECT_EQ(o.errors, "glazemix: short.txt: line 3: 'x' is not a number; the remaining 2 components repeat 255.\n");
    EXPECT_EQ(file_contents(scratch.path("out.map")), black_white_file);

    std::string dark = "16\n";
    for (int i = 0; i < 16; ++i)
        dark += std::to_string(i * 4) + " 63 " + std::to_string(63 - i) + "\n";
    write_file(scratch.path("dark.txt"), dark);
    o = run({"dark.txt", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.errors, "glazemix: dark.txt: every component is 63 or less, as in a palette of 6-bit DAC values; if it "
                     "is one, give --six-bit, or its colours come out four times too dark.\n");
    o = run({"--six-bit", "dark.txt", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.errors, "");
}

TEST_F(GlazemixProcess, ScreenshotShowsTheFinishedTable) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    const ChildEnd o = run({"pal.txt", "out.map"}, {"VGA_SCREENSHOT=screen.png"});
    ASSERT_EQ(o.status, 255);
    const int n = static_cast<int>(test_colors.size());
    const Table table = table_from_file(file_contents(scratch.path("out.map")), n);
    expect_blend_table(dac_palette(test_colors), n, table);

    const RgbImage png = read_png(scratch.path("screen.png"));
    ASSERT_EQ(png.width, 360);
    ASSERT_EQ(png.height, 360);
    const Palette palette = dac_palette(test_colors);
    const auto eight_bit = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    int wrong = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 360; ++x) {
            int index = 0;
            if (x < 4 && y >= 6 && y < n + 6)
                index = y - 6;
            else if (y < 4 && x >= 6 && x < n + 6)
                index = x - 6;
            else if (x >= 6 && y >= 6 && x < n + 6 && y < n + 6)
                index = table[static_cast<std::size_t>(y - 6)][static_cast<std::size_t>(x - 6)];
            const PaletteColor c = palette.colors[index];
            const std::uint8_t* got = &png.rgb[static_cast<std::size_t>(3 * (y * 360 + x))];
            wrong += got[0] != eight_bit(c.red) || got[1] != eight_bit(c.green) || got[2] != eight_bit(c.blue);
        }
    EXPECT_EQ(wrong, 0);
}

// The output file. A run replaces the output only by a finished file (or by the header
// alone of a stopped build); whatever else ends it leaves the old output byte for byte
// and no file of its own beside it.

const std::string old_output = "the old table, to be kept\n";

// The table the example palette gives, as a run writes it.
std::string example_table() {
    static const std::string table = [] {
        ScratchDirectory directory;
        ChildLaunch launch;
        launch.arguments = {GLAZEMIX_PROGRAM, VGA_DEFAULT_PALETTE_FILE, directory.path("out.map")};
        launch.environment = {"VGA_VIDEO=headless"};
        launch.output.kind = Stream::null_device;
        launch.errors.kind = Stream::inherited;
        run_child(launch);
        return file_contents(directory.path("out.map"));
    }();
    return table;
}

// Gives a file made by the tests to the user an unprivileged run runs as.
void give_to_unprivileged_user(const std::string& path) {
    if (running_as_root()) {
        ASSERT_EQ(lchown(path.c_str(), unprivileged_user, unprivileged_user), 0) << path;
    }
}

// The file `name` holding `content`, the unprivileged user's, in the directory "closed"
// that takes no new file from that user.
void put_in_a_closed_directory(const ScratchDirectory& d, const std::string& name, const std::string& content) {
    std::filesystem::create_directory(d.path("closed"));
    write_file(d.path("closed/" + name), content);
    give_to_unprivileged_user(d.path("closed/" + name));
    chmod(d.path("closed").c_str(), 0555);
}

mode_t permission_bits(const std::string& path) {
    struct stat found {};
    stat(path.c_str(), &found);
    return found.st_mode & 07777;
}

std::string link_target(const std::string& path) {
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string();
}

// As long as a name may be, in bytes, with a character of two bytes where the new file's
// ending would cut it.
const std::string long_output_name = std::string(240, 'n') + "\xC3\xA9" + std::string(13, 'e');

struct OutputCase {
    const char* name;
    std::function<void(const ScratchDirectory&)> prepare;
    std::vector<std::string> arguments;
    std::vector<std::string> settings;
    RunLimits limits;
    int status;
    std::string output;
    std::string errors;
    // Every name in the scratch directory afterwards, with what it holds ("" for a
    // directory); no other file, so none a run left behind.
    std::vector<std::pair<std::string, std::string>> files;
    std::function<void(const ScratchDirectory&)> check = nullptr;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string palette_text = file_contents(VGA_DEFAULT_PALETTE_FILE);
const std::string refused_palette = "300\n1 2 3\n";

void with_palette(const ScratchDirectory& d) {
    write_file(d.path("p.txt"), palette_text);
}
void with_palette_and_old_output(const ScratchDirectory& d) {
    with_palette(d);
    write_file(d.path("out.map"), old_output);
}

std::string couldnt_open(const std::string& name) {
    return "Couldn't open " + name + ".\n\n\n" + usage_text;
}

// Stands in a case for the table of the example palette, which a run of the built program
// gives: it runs when the test does, not while the tests are registered.
const std::string the_example_table = "(the blend table of the example palette)";

std::string expected(const std::string& text) {
    return text == the_example_table ? example_table() : text;
}

std::vector<OutputCase> output_cases() {
    const RunLimits unprivileged{.unprivileged = true};
    return {
        {"palette_as_output_by_the_same_name", with_palette, {"p.txt", "p.txt"}, {}, {}, 1, "",
         "glazemix: p.txt: couldn't write: it is the same file as the palette p.txt.\n", {{"p.txt", palette_text}}},
        {"palette_as_output_through_a_symbolic_link",
         [](const ScratchDirectory& d) {
             with_palette(d);
             std::filesystem::create_symlink("p.txt", d.path("link.txt"));
         },
         {"p.txt", "link.txt"}, {}, {}, 1, "",
         "glazemix: link.txt: couldn't write: it is the same file as the palette p.txt.\n",
         {{"link.txt", palette_text}, {"p.txt", palette_text}}},
        {"palette_as_output_through_a_hard_link",
         [](const ScratchDirectory& d) {
             with_palette(d);
             std::filesystem::create_hard_link(d.path("p.txt"), d.path("hard.txt"));
         },
         {"hard.txt", "p.txt"}, {}, {}, 1, "",
         "glazemix: p.txt: couldn't write: it is the same file as the palette hard.txt.\n",
         {{"hard.txt", palette_text}, {"p.txt", palette_text}}},
        {"refused_palette_beside_an_old_output",
         [](const ScratchDirectory& d) {
             write_file(d.path("bad.txt"), refused_palette);
             write_file(d.path("out.map"), old_output);
         },
         {"bad.txt", "out.map"}, {}, {}, 1, "",
         "glazemix: bad.txt: couldn't read the palette: the colour count 300 is outside 0 to 256.\n",
         {{"bad.txt", refused_palette}, {"out.map", old_output}}},
        {"refused_palette_makes_no_output",
         [](const ScratchDirectory& d) { write_file(d.path("bad.txt"), refused_palette); },
         {"bad.txt", "out.map"}, {}, {}, 1, "",
         "glazemix: bad.txt: couldn't read the palette: the colour count 300 is outside 0 to 256.\n",
         {{"bad.txt", refused_palette}}},
        {"file_size_limit", with_palette_and_old_output, {"p.txt", "out.map"}, {}, {.file_size = 4096}, 1, "",
         "glazemix: out.map: couldn't write: File too large.\n", {{"out.map", old_output}, {"p.txt", palette_text}}},
        {"keystroke_stop_leaves_the_header_alone", with_palette_and_old_output, {"p.txt", "out.map"}, {"VGA_KEYS=0"}, {},
         255, banner_text, "glazemix: out.map: stopped by a keystroke; the file holds the header alone.\n",
         {{"out.map", "256\r\n\r\n"}, {"p.txt", palette_text}}},
        {"hard_linked_output_becomes_a_file_of_its_own",
         [](const ScratchDirectory& d) {
             with_palette_and_old_output(d);
             std::filesystem::create_hard_link(d.path("out.map"), d.path("other.map"));
         },
         {"p.txt", "out.map"}, {}, {}, 255, banner_text, "",
         {{"other.map", old_output}, {"out.map", the_example_table}, {"p.txt", palette_text}}},
        {"symbolic_link_stays_a_link_to_the_replaced_file",
         [](const ScratchDirectory& d) {
             with_palette(d);
             std::filesystem::create_directory(d.path("maps"));
             write_file(d.path("maps/target.map"), old_output);
             std::filesystem::create_symlink("maps/target.map", d.path("link.map"));
         },
         {"p.txt", "link.map"}, {}, {}, 255, banner_text, "",
         {{"link.map", the_example_table}, {"maps", ""}, {"p.txt", palette_text}},
         [](const ScratchDirectory& d) {
             EXPECT_EQ(link_target(d.path("link.map")), "maps/target.map");
             EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.path("maps")), {}), 1);
         }},
        {"symbolic_link_to_nothing_yet_makes_its_target",
         [](const ScratchDirectory& d) {
             with_palette(d);
             std::filesystem::create_symlink("new.map", d.path("link.map"));
         },
         {"p.txt", "link.map"}, {}, {}, 255, banner_text, "",
         {{"link.map", the_example_table}, {"new.map", the_example_table}, {"p.txt", palette_text}},
         [](const ScratchDirectory& d) { EXPECT_EQ(link_target(d.path("link.map")), "new.map"); }},
        {"replaced_file_keeps_its_permission_bits",
         [](const ScratchDirectory& d) {
             with_palette_and_old_output(d);
             chmod(d.path("out.map").c_str(), 0604);
         },
         {"p.txt", "out.map"}, {}, {}, 255, banner_text, "", {{"out.map", the_example_table}, {"p.txt", palette_text}},
         [](const ScratchDirectory& d) { EXPECT_EQ(permission_bits(d.path("out.map")), 0604u); }},
        {"read_only_output",
         [](const ScratchDirectory& d) {
             with_palette_and_old_output(d);
             give_to_unprivileged_user(d.path("out.map"));
             chmod(d.path("out.map").c_str(), 0444);
         },
         {"p.txt", "out.map"}, {}, unprivileged, 1, couldnt_open("out.map"), "glazemix: out.map: Permission denied.\n",
         {{"out.map", old_output}, {"p.txt", palette_text}}},
        {"directory_that_takes_no_new_file",
         [](const ScratchDirectory& d) {
             with_palette(d);
             std::filesystem::create_directory(d.path("closed"));
             chmod(d.path("closed").c_str(), 0555);
         },
         {"p.txt", "closed/out.map"}, {}, unprivileged, 1, couldnt_open("closed/out.map"),
         "glazemix: closed/out.map: Permission denied.\n", {{"closed", ""}, {"p.txt", palette_text}}},
        // Written where it is, as no file can be made beside it; a refused palette has
        // not touched it yet.
        {"writable_output_in_a_directory_that_takes_no_new_file",
         [](const ScratchDirectory& d) {
             with_palette(d);
             put_in_a_closed_directory(d, "out.map", std::string(400000, 'x'));
         },
         {"p.txt", "closed/out.map"}, {}, unprivileged, 255, banner_text, "", {{"closed", ""}, {"p.txt", palette_text}},
         [](const ScratchDirectory& d) { EXPECT_TRUE(file_contents(d.path("closed/out.map")) == example_table()); }},
        {"refused_palette_beside_an_output_written_in_place",
         [](const ScratchDirectory& d) {
             write_file(d.path("bad.txt"), refused_palette);
             put_in_a_closed_directory(d, "out.map", old_output);
         },
         {"bad.txt", "closed/out.map"}, {}, unprivileged, 1, "",
         "glazemix: bad.txt: couldn't read the palette: the colour count 300 is outside 0 to 256.\n",
         {{"bad.txt", refused_palette}, {"closed", ""}},
         [](const ScratchDirectory& d) { EXPECT_EQ(file_contents(d.path("closed/out.map")), old_output); }},
        // Written where it is and failing there: cut where the write stopped, not the new
        // text's start over the old file's rest, and told.
        {"failed_write_in_place_leaves_the_output_cut_and_says_so",
         [](const ScratchDirectory& d) {
             with_palette(d);
             put_in_a_closed_directory(d, "out.map", std::string(400000, 'x'));
         },
         {"p.txt", "closed/out.map"}, {}, {.unprivileged = true, .file_size = 4096}, 1, "",
         "glazemix: closed/out.map: couldn't write: File too large; closed/out.map is now incomplete.\n",
         {{"closed", ""}, {"p.txt", palette_text}},
         [](const ScratchDirectory& d) { EXPECT_TRUE(file_contents(d.path("closed/out.map")) == example_table().substr(0, 4096)); }},
        // A name too long for the new file's ending is cut short for it: the output is
        // replaced all the same, and a hard link to it keeps the old file.
        {"name_too_long_for_the_new_files_ending",
         [](const ScratchDirectory& d) {
             with_palette(d);
             write_file(d.path(long_output_name), old_output);
             std::filesystem::create_hard_link(d.path(long_output_name), d.path("other.map"));
         },
         {"p.txt", long_output_name}, {}, {}, 255, banner_text, "",
         {{long_output_name, the_example_table}, {"other.map", old_output}, {"p.txt", palette_text}}},
        {"output_is_a_directory",
         [](const ScratchDirectory& d) {
             with_palette(d);
             std::filesystem::create_directory(d.path("d"));
         },
         {"p.txt", "d"}, {}, {}, 1, couldnt_open("d"), "glazemix: d: Is a directory.\n",
         {{"d", ""}, {"p.txt", palette_text}}},
        {"palette_is_a_directory",
         [](const ScratchDirectory& d) {
             write_file(d.path("out.map"), old_output);
             std::filesystem::create_directory(d.path("d"));
         },
         {"d", "out.map"}, {}, {}, 1, "", "glazemix: d: couldn't read the palette: it is a directory.\n",
         {{"d", ""}, {"out.map", old_output}}},
        // The emulated PC's trace and screenshot are refused before anything is written
        // when they would take the place of the palette or the output, by any name.
        {"trace_naming_the_palette", with_palette_and_old_output, {"p.txt", "out.map"}, {"VGA_TRACE=p.txt"}, {}, 1, "",
         "glazemix: VGA_TRACE: 'p.txt' is the palette p.txt, which it would overwrite.\n",
         {{"out.map", old_output}, {"p.txt", palette_text}}},
        {"trace_naming_the_output_through_a_hard_link",
         [](const ScratchDirectory& d) {
             with_palette_and_old_output(d);
             std::filesystem::create_hard_link(d.path("out.map"), d.path("other.map"));
         },
         {"p.txt", "out.map"}, {"VGA_TRACE=other.map"}, {}, 1, "",
         "glazemix: VGA_TRACE: 'other.map' is the output out.map, which it would overwrite.\n",
         {{"other.map", old_output}, {"out.map", old_output}, {"p.txt", palette_text}}},
        {"trace_naming_the_output_of_a_refused_palette",
         [](const ScratchDirectory& d) { write_file(d.path("out.map"), old_output); }, {"/dev/null", "out.map"},
         {"VGA_TRACE=out.map"}, {}, 1, "", "glazemix: VGA_TRACE: 'out.map' is the output out.map, which it would overwrite.\n",
         {{"out.map", old_output}}},
        {"trace_naming_an_output_yet_to_be_made", with_palette, {"p.txt", "new.map"}, {"VGA_TRACE=./new.map"}, {}, 1, "",
         "glazemix: VGA_TRACE: './new.map' is the output new.map, which it would overwrite.\n", {{"p.txt", palette_text}}},
        {"screenshot_naming_the_palette_through_a_symbolic_link",
         [](const ScratchDirectory& d) {
             with_palette(d);
             std::filesystem::create_symlink("p.txt", d.path("link.png"));
         },
         {"p.txt", "out.map"}, {"VGA_SCREENSHOT=link.png"}, {}, 1, "",
         "glazemix: VGA_SCREENSHOT: 'link.png' is the palette p.txt, which it would overwrite.\n",
         {{"link.png", palette_text}, {"p.txt", palette_text}}},
        {"screenshot_naming_an_output_yet_to_be_made", with_palette, {"p.txt", "new.map"}, {"VGA_SCREENSHOT=new.map"},
         {}, 1, "", "glazemix: VGA_SCREENSHOT: 'new.map' is the output new.map, which it would overwrite.\n",
         {{"p.txt", palette_text}}},
        {"dev_null_is_written_directly", with_palette, {"p.txt", "/dev/null"}, {}, {}, 255, banner_text, "",
         {{"p.txt", palette_text}}},
        // Standard output is a file here, and /dev/stdout names it: it is written where it
        // is, not replaced, and holds the table alone; the banner goes to standard error.
        {"dev_stdout_is_written_directly", with_palette, {"p.txt", "/dev/stdout"}, {}, {}, 255, the_example_table, banner_text,
         {{"p.txt", palette_text}}},
    };
}

class OutputFileTest : public GlazemixProcess, public testing::WithParamInterface<OutputCase> {};

TEST_P(OutputFileTest, KeepsTheOldOutputUnlessTheRunIsDone) {
    const OutputCase& c = GetParam();
    c.prepare(scratch);
    const ChildEnd o = run(c.arguments, c.settings, c.limits);
    EXPECT_EQ(o.status, c.status);
    EXPECT_TRUE(o.output == expected(c.output)) << "standard output of " << o.output.size() << " bytes: "
                                                 << o.output.substr(0, 40);
    EXPECT_EQ(o.errors, c.errors);
    std::vector<std::string> expected_names;
    for (const auto& [name, content] : c.files) {
        expected_names.push_back(name);
        // Compared whole: a line-by-line difference of two tables would take too long.
        const std::string found = file_contents(scratch.path(name));
        if (!std::filesystem::is_directory(scratch.path(name))) {
            EXPECT_TRUE(found == expected(content)) << name << " holds " << found.size() << " bytes, not "
                                                    << expected(content).size() << ": " << found.substr(0, 40);
        }
    }
    EXPECT_EQ(scratch.names(), expected_names);
    if (c.check)
        c.check(scratch);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFileTest, testing::ValuesIn(output_cases()),
                         [](const testing::TestParamInfo<OutputCase>& c) { return std::string(c.param.name); });

// Two runs at once on one output, of two palettes: the output is always the whole table
// of one of them, never a mix, and neither leaves a file behind; written where it is (in
// a directory that takes no new file) as well as replaced.
TEST_F(GlazemixProcess, ConcurrentRunsLeaveOneWholeTable) {
    write_file(scratch.path("big.txt"), palette_text);
    write_file(scratch.path("small.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    put_in_a_closed_directory(scratch, "same.map", old_output);
    const std::string big_table = example_table();
    for (const bool in_place : {false, true}) {
        const std::string output = in_place ? "closed/same.map" : "same.map";
        const RunLimits limits{.unprivileged = in_place};
        for (int round = 0; round < 20; ++round) {
            Child a = start({"big.txt", output}, {}, limits);
            Child b = start({"small.txt", output}, {}, limits);
            EXPECT_EQ(finish_child(a).status, 255);
            EXPECT_EQ(finish_child(b).status, 255);
            const std::string written = file_contents(scratch.path(output));
            EXPECT_TRUE(written == big_table || written == black_white_file)
                << output << ", round " << round << ": " << written.size() << " bytes";
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path("closed")), {}), 1);
        }
    }
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"big.txt", "closed", "same.map", "small.txt"}));
}

// The access control list of `path` as getfacl shows it (numbers for names, no header).
std::string acl_of(const std::string& path) {
    ChildLaunch getfacl;
    getfacl.arguments = {"/usr/bin/getfacl", "--omit-header", "--numeric", path};
    const ChildEnd end = run_child(getfacl);
    EXPECT_EQ(end.status, 0) << "getfacl (Debian's acl): " << describe(end);
    return end.output;
}

void set_acl(const std::vector<std::string>& arguments) {
    ChildLaunch setfacl;
    setfacl.arguments = {"/usr/bin/setfacl"};
    setfacl.arguments.insert(setfacl.arguments.end(), arguments.begin(), arguments.end());
    const ChildEnd end = run_child(setfacl);
    EXPECT_EQ(end.status, 0) << "setfacl (Debian's acl): " << describe(end) << end.errors;
}

std::string attribute_of(const std::string& path, const char* name) {
    char value[64];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// The replaced output keeps its access control list and its other extended attributes,
// and gets none from its directory that the old file did not have: nobody may do more
// with the new file than with the old. Run as the file's owner without privileges.
TEST_F(GlazemixProcess, ReplacedFileKeepsItsAccessControlListAndExtendedAttributes) {
    write_file(scratch.path("p.txt"), palette_text);
    write_file(scratch.path("out.map"), old_output);
    give_to_unprivileged_user(scratch.path("out.map"));
    // Read for user 1, none for the group, which the permission bits alone would give.
    set_acl({"-m", "u:1:r,g::-", scratch.path("out.map")});
    ASSERT_EQ(setxattr(scratch.path("out.map").c_str(), "user.origin", "game", 4, 0), 0);
    std::filesystem::create_directory(scratch.path("shared"));
    write_file(scratch.path("shared/out.map"), old_output);
    give_to_unprivileged_user(scratch.path("shared/out.map"));
    set_acl({"-d", "-m", "u:1:rw", scratch.path("shared")});
    chmod(scratch.path("shared").c_str(), 0777);
    for (const char* output : {"out.map", "shared/out.map"}) {
        SCOPED_TRACE(output);
        const std::string acl = acl_of(scratch.path(output));
        const std::string origin = attribute_of(scratch.path(output), "user.origin");
        const ChildEnd o = run({"p.txt", output}, {}, {.unprivileged = true});
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.errors, "");
        EXPECT_TRUE(file_contents(scratch.path(output)) == example_table());
        EXPECT_EQ(acl_of(scratch.path(output)), acl);
        EXPECT_EQ(attribute_of(scratch.path(output), "user.origin"), origin);
    }
}

// An attribute that cannot be kept (one of the security namespace, which only a
// privileged process sets) leaves the new file to its owner alone, the others kept, and
// one line says so.
TEST_F(GlazemixProcess, AnAttributeThatCannotBeKeptLeavesTheFileToItsOwner) {
    if (!running_as_root())
        GTEST_SKIP() << "only root gives a file an attribute that its owner cannot set";
    write_file(scratch.path("p.txt"), palette_text);
    write_file(scratch.path("out.map"), old_output);
    give_to_unprivileged_user(scratch.path("out.map"));
    chmod(scratch.path("out.map").c_str(), 0664);
    ASSERT_EQ(setxattr(scratch.path("out.map").c_str(), "security.glazemix-test", "x", 1, 0), 0);
    ASSERT_EQ(setxattr(scratch.path("out.map").c_str(), "user.origin", "game", 4, 0), 0);
    const ChildEnd o = run({"p.txt", "out.map"}, {}, {.unprivileged = true});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.errors, "glazemix: out.map: its extended attribute security.glazemix-test could not be kept "
                        "(Operation not permitted); the new file is its owner's alone.\n");
    EXPECT_EQ(permission_bits(scratch.path("out.map")), 0600u);
    EXPECT_EQ(attribute_of(scratch.path("out.map"), "security.glazemix-test"), "(none)");
    EXPECT_EQ(attribute_of(scratch.path("out.map"), "user.origin"), "game");
}

// Whether process `pid` waits for a lock that another holds (/proc/locks marks the
// waiters with "->").
bool waits_for_a_lock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    const std::string own = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(own) != std::string::npos)
            return true;
    return false;
}

// A run that writes an output where it is waits while another writes it: nothing of its
// table reaches the file until the other is done.
TEST_F(GlazemixProcess, RunWritingInPlaceWaitsForAnotherWritingTheFile) {
    write_file(scratch.path("p.txt"), palette_text);
    put_in_a_closed_directory(scratch, "out.map", old_output);
    const int other = open(scratch.path("closed/out.map").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    Child child = start({"p.txt", "closed/out.map"}, {}, {.unprivileged = true});
    bool waited = false;
    for (int wait = 0; wait < 2000 && !(waited = waits_for_a_lock(child.pid)); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(waited) << "the run did not wait for the lock";
    EXPECT_EQ(file_contents(scratch.path("closed/out.map")), old_output);
    close(other);
    EXPECT_EQ(finish_child(child).status, 255);
    EXPECT_TRUE(file_contents(scratch.path("closed/out.map")) == example_table());
}

// A signal that ends the run while the new file is being written: the run ends by that
// signal, the new file is gone and the old output is as it was. The palette is a FIFO
// that the test holds open without writing, so that the run waits while the new file is
// there.
TEST_F(GlazemixProcess, EndingSignalRemovesTheNewFile) {
    ASSERT_EQ(mkfifo(scratch.path("pal.fifo").c_str(), 0644), 0);
    write_file(scratch.path("out.map"), old_output);
    // The real-time signals too: 32 and 33, which the C library keeps, and SIGRTMIN to
    // SIGRTMAX.
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGXCPU, SIGALRM, 32, 33, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(number));
        Child child = start({"pal.fifo", "out.map"});
        const int writer = open(scratch.path("pal.fifo").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        // The new file comes beside the output as soon as the palette is open.
        for (int wait = 0; wait < 2000 && scratch.names().size() < 3; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(scratch.names().size(), 3u) << "the new file is there";
        kill(child.pid, number);
        const ChildEnd o = finish_child(child);
        close(writer);
        EXPECT_EQ(o.signal, number);
        EXPECT_EQ(file_contents(scratch.path("out.map")), old_output);
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.map", "pal.fifo"}));
    }
}

// A namespace's setting in /proc, written whole at once as the kernel takes it.
bool write_setting(const char* path, const std::string& text) {
    const int file = open(path, O_WRONLY);
    const bool written = file >= 0 && write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (file >= 0)
        close(file);
    return written;
}

// A full disk, on a small file system of a mount namespace of its own (where the system
// lets a test make one): the write fails, and the old output is kept.
TEST_F(GlazemixProcess, FullDiskKeepsTheOldOutput) {
    write_file(scratch.path("p.txt"), palette_text);
    const std::string disk = scratch.path("disk");
    std::filesystem::create_directory(disk);
    const uid_t user = geteuid();
    const gid_t group = getegid();
    ScratchDirectory found;
    // The namespace ends with this child, which runs glazemix inside it and leaves what
    // it found outside the scratch directory: 77 when no namespace or mount could be had.
    const pid_t keeper = fork();
    if (keeper == 0) {
        if (unshare(running_as_root() ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(77);
        if (!running_as_root()) {
            const std::string uid_map = "0 " + std::to_string(user) + " 1\n";
            const std::string gid_map = "0 " + std::to_string(group) + " 1\n";
            if (!write_setting("/proc/self/setgroups", "deny") || !write_setting("/proc/self/uid_map", uid_map) ||
                !write_setting("/proc/self/gid_map", gid_map))
                _exit(77);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("glazemix-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        write_file(disk + "/out.map", old_output);
        const ChildEnd o = run({"p.txt", "disk/out.map"});
        write_file(found.path("status"), std::to_string(o.status));
        write_file(found.path("errors"), o.errors);
        write_file(found.path("kept"), file_contents(disk + "/out.map"));
        write_file(found.path("files"), std::to_string(std::distance(std::filesystem::directory_iterator(disk), {})));
        _exit(0);
    }
    int keeper_status = 0;
    waitpid(keeper, &keeper_status, 0);
    if (WIFEXITED(keeper_status) && WEXITSTATUS(keeper_status) == 77)
        GTEST_SKIP() << "no mount namespace with a small file system here";
    ASSERT_TRUE(WIFEXITED(keeper_status) && WEXITSTATUS(keeper_status) == 0);
    EXPECT_EQ(file_contents(found.path("status")), "1");
    EXPECT_EQ(file_contents(found.path("errors")), "glazemix: disk/out.map: couldn't write: No space left on device.\n");
    EXPECT_EQ(file_contents(found.path("kept")), old_output);
    EXPECT_EQ(file_contents(found.path("files")), "1") << "the new file is gone";
}

}  // namespace

namespace {

// The engines' table of `colours` at `percent`, [r][c] at r x 256 + c.
std::string boom_table(const std::vector<Color8>& colours, int percent) {
    Palette palette{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        palette.colors[i] = {static_cast<std::uint8_t>(colours[i].red), static_cast<std::uint8_t>(colours[i].green),
                             static_cast<std::uint8_t>(colours[i].blue)};
    static BoomTranslucency boom;
    prepare_boom_translucency(&boom, &palette, percent);
    std::string table;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            table += static_cast<char>(boom_translucency_entry(&boom, r, c));
    return table;
}

}  // namespace

// The engines' translucency map from a WAD's palette: raw, or as the lump of a PWAD, its
// percentage the --ratio, rows the colour beneath.
TEST_F(GlazemixProcess, BoomPresetWritesTheEnginesTable) {
    const std::vector<Color8> colours = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {10, 180, 250}, {128, 128, 0}};
    write_file(scratch.path("game.wad"), playpal_wad(colours, 2, "IWAD"));
    const ChildEnd raw = run({"--preset=boom", "game.wad", "--format=raw", "tranmap.raw"});
    EXPECT_EQ(raw.status, 255);
    EXPECT_EQ(raw.errors, "");
    EXPECT_EQ(file_contents(scratch.path("tranmap.raw")), boom_table(colours, 66));

    const ChildEnd wad = run({"--preset=boom", "--ratio=25", "--format=wad", "--lump=tinttab", "game.wad", "tint.wad"});
    EXPECT_EQ(wad.status, 255);
    EXPECT_EQ(file_contents(scratch.path("tint.wad")), wad_bytes({{"TINTTAB", boom_table(colours, 25)}}));
}

// The default table as a WAD's lump: always 256 x 256, the short palette padded with black.
TEST_F(GlazemixProcess, WadFormatHoldsTheWholeTableOfAPaddedPalette) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    const ChildEnd o = run({"--format=wad", "pal.txt", "out.wad"});
    EXPECT_EQ(o.status, 255);
    const std::string wad = file_contents(scratch.path("out.wad"));
    ASSERT_EQ(wad.size(), 12 + 65536 + 16u);
    EXPECT_EQ(wad.substr(wad.size() - 8), std::string("TRANMAP\0", 8));
    // [1][1] is 1 itself; white over the padding's black mixes to grey, nearest to black.
    EXPECT_EQ(wad[12 + 256 + 1], 1);
    EXPECT_EQ(wad[12 + 256 + 200], 0);
    EXPECT_EQ(wad[12 + 200 * 256 + 200], static_cast<char>(200));
}

// --compare: the same table in every kind of file says 0; a changed entry is counted and
// its colours named; a file of another size is refused with status 1.
TEST_F(GlazemixProcess, CompareTellsWhatDiffers) {
    const std::vector<Color8> colours = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {10, 180, 250}};
    write_file(scratch.path("game.wad"), playpal_wad(colours, 2, "IWAD"));
    std::string table = boom_table(colours, 66);
    write_file(scratch.path("same.wad"), wad_bytes({{"TRANMAP", table}}));
    write_file(scratch.path("same.raw"), table);
    write_file(scratch.path("palette.dat"), std::string(768, '\0') + std::string("\0\0", 2) + table);
    table[3 * 256 + 1] = 2;
    write_file(scratch.path("changed.raw"), table);
    write_file(scratch.path("short.raw"), table.substr(1));
    write_file(scratch.path("other.wad"), wad_bytes({{"COLORMAP", table}}));
    const struct {
        const char* file;
        int status;
        std::string errors;
    } cases[] = {
        {"same.wad", 255, "glazemix: same.wad: 0 of 65536 entries differ.\n"},
        {"same.raw", 255, "glazemix: same.raw: 0 of 65536 entries differ.\n"},
        {"palette.dat", 255, "glazemix: palette.dat: 0 of 65536 entries differ.\n"},
        {"changed.raw", 255,
         "glazemix: changed.raw: 1 of 65536 entries differ; the largest colour difference, 51.3 (CIEDE2000), is at "
         "[3][1]: 1 (#FFFFFF) here, 2 (#C81E28) there.\n"},
        {"short.raw", 1,
         "glazemix: short.raw: couldn't compare: it is no WAD, palette data file or text, and its 65535 bytes are "
         "not the raw entries of a table of 256 x 256.\n"},
        {"other.wad", 1, "glazemix: other.wad: couldn't compare: it is a WAD file with no TRANMAP lump.\n"},
        {"missing.raw", 1, "glazemix: missing.raw: couldn't compare: No such file or directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ChildEnd o = run({"--preset=boom", "--compare", c.file, "game.wad", "out.raw"});
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.errors, c.errors);
    }
}

// --precision=8: colours a DAC shows alike (0 and 3) are two colours, mixed and measured
// in 8 bits, and the PNG's palette holds them as the file gives them.
TEST_F(GlazemixProcess, EightBitPrecisionTellsApartWhatTheDacShowsAlike) {
    write_file(scratch.path("pal.txt"), "3\n0 0 0\n3 3 3\n255 255 255\n");
    EXPECT_EQ(run({"pal.txt", "--format=raw", "six.raw"}).status, 255);
    EXPECT_EQ(file_contents(scratch.path("six.raw")), std::string("\0\0\0\0\1\0\0\0\2", 9));
    EXPECT_EQ(run({"--precision=8", "pal.txt", "--format=raw", "eight.raw"}).status, 255);
    // (3 + 255) / 2 = 129 is as far from 3 as from 255: the lower index.
    EXPECT_EQ(file_contents(scratch.path("eight.raw")), std::string("\0\0\1\0\1\1\1\1\2", 9));
    EXPECT_EQ(run({"--precision", "8", "pal.txt", "--format=png", "eight.png"}).status, 255);
    const RgbImage png = read_png(scratch.path("eight.png"));
    ASSERT_EQ(png.rgb.size(), 27u);
    EXPECT_EQ(png.rgb[3 * 4], 3);  // pixel (1, 1), entry [1][1], colour 1
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {{"--precision=7", "pal.txt", "out.raw"}, "glazemix: --precision: '7' is not 6 or 8.\n"},
        {{"--precision=6", "--preset=boom", "pal.txt", "out.raw"},
         "glazemix: --precision: --preset=boom computes in 8 bits, as the engines do.\n"},
    };
    for (const auto& c : refused) {
        const ChildEnd o = run(c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.errors, c.message);
    }
}
