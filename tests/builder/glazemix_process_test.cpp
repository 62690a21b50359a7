// The glazemix program as a user starts it: a process with its own environment, standard
// input at its end, headless; its console texts, exit statuses, files and screenshot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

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

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

PngImage read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PngImage result;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return result;
    image.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return PngImage{};
    }
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    return result;
}

class GlazemixProcess : public testing::Test {
protected:
    ScratchDirectory scratch;
    // Kept outside the working directory, so that the files a run leaves can be listed.
    ScratchDirectory console;

    // Runs glazemix in the scratch directory with `arguments` and only the VGA_* settings
    // given (VGA_VIDEO=headless unless set), standard input /dev/null.
    Outcome run(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        arguments.insert(arguments.begin(), GLAZEMIX_PROGRAM);
        if (std::none_of(environment.begin(), environment.end(),
                         [](const std::string& e) { return e.starts_with("VGA_VIDEO="); }))
            environment.push_back("VGA_VIDEO=headless");
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out_path = console.path("stdout"), err_path = console.path("stderr");

        const pid_t child = fork();
        if (child == 0) {
            if (chdir(scratch.directory.c_str()) != 0)
                _exit(120);
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(121);
        }
        int wait_status = 0;
        waitpid(child, &wait_status, 0);
        Outcome outcome;
        EXPECT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
        outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        outcome.out = file_contents(out_path);
        outcome.err = file_contents(err_path);
        return outcome;
    }
};

TEST_F(GlazemixProcess, FewerThanTwoNamesPrintUsage) {
    write_file(scratch.path("pal.txt"), "2 0 0 0 255 255 255");
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"pal.txt"}}) {
        const Outcome o = run(arguments);
        EXPECT_EQ(o.out, usage_text);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(scratch.names(), std::vector<std::string>{"pal.txt"});
    }
}

// The system's reason follows on standard error.
TEST_F(GlazemixProcess, UnopenableFileIsNamedBeforeTheUsage) {
    write_file(scratch.path("pal.txt"), "2 0 0 0 255 255 255");
    write_file(scratch.path("out.map"), "keep me");

    Outcome o = run({"missing.txt", "out.map"});
    EXPECT_EQ(o.out, "Couldn't open missing.txt.\n\n\n" + usage_text);
    EXPECT_EQ(o.err, "glazemix: missing.txt: No such file or directory.\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(file_contents(scratch.path("out.map")), "keep me");

    o = run({"pal.txt", "no/such/dir/out.map"});
    EXPECT_EQ(o.out, "Couldn't open no/such/dir/out.map.\n\n\n" + usage_text);
    EXPECT_EQ(o.err, "glazemix: no/such/dir/out.map: No such file or directory.\n");
    EXPECT_EQ(o.status, 1);
}

TEST_F(GlazemixProcess, CompleteRunWritesTheTableAndEndsWith255) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    write_file(scratch.path("out.map"), std::string(5000, 'x'));
    const Outcome o = run({"pal.txt", "out.map", "extra.map", "--more"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, banner_text);
    EXPECT_EQ(o.err, "glazemix: extra.map --more: ignored after the two file names.\n");
    EXPECT_EQ(file_contents(scratch.path("out.map")), black_white_file);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.map", "pal.txt"}));
}

TEST_F(GlazemixProcess, HelpAndVersionGoToStandardOutput) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(usage_text)) << help.out;
    for (const char* listed : {"--version", "--palette=K", "--six-bit", "GIF", "Paint.NET", "palette data file",
                               "--format=FORMAT", "text", "raw", "png", "--blend=MODE", "subtract", "screen", "--ratio=P",
                               "--linear", "--exclude=LIST", "--metric=METRIC", "lab"})
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    EXPECT_EQ(help.err, "");
    const Outcome version = run({"--version", "pal.txt", "out.map"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("glazemix ")) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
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
        {{"--palette=x", "pal.txt", "out.map"}, "glazemix: --palette: 'x' is not a number from 0 to 32767.\n"},
        {{"--palette=-1", "pal.txt", "out.map"}, "glazemix: --palette: '-1' is not a number from 0 to 32767.\n"},
        {{"--palette=32768", "pal.txt", "out.map"}, "glazemix: --palette: '32768' is not a number from 0 to 32767.\n"},
        {{"--six-bit=1", "pal.txt", "out.map"}, "glazemix: --six-bit=1: takes no value.\n"},
        {{"--palette"}, "glazemix: --palette: needs a value.\n"},
        {{"--format=jpeg", "pal.txt", "out.map"}, "glazemix: --format: 'jpeg' is not text, raw, c or png.\n"},
        {{"--form", "C", "pal.txt", "out.map"}, "glazemix: --format: 'C' is not text, raw, c or png.\n"},
        {{"--format"}, "glazemix: --format: needs a value.\n"},
        {{"--blend=overlay", "pal.txt", "out.map"},
         "glazemix: --blend: 'overlay' is not mix, add, subtract, multiply or screen.\n"},
        {{"--ratio=0", "pal.txt", "out.map"}, "glazemix: --ratio: '0' is not a percentage 1 to 99.\n"},
        {{"--ratio", "100", "pal.txt", "out.map"}, "glazemix: --ratio: '100' is not a percentage 1 to 99.\n"},
        {{"--ratio=25%", "pal.txt", "out.map"}, "glazemix: --ratio: '25%' is not a percentage 1 to 99.\n"},
        {{"--ratio=25", "--blend=add", "pal.txt", "out.map"}, "glazemix: --ratio: mixes only with --blend=mix.\n"},
        {{"--blend=screen", "--linear", "pal.txt", "out.map"}, "glazemix: --linear: mixes only with --blend=mix.\n"},
        {{"--linear=yes", "pal.txt", "out.map"}, "glazemix: --linear=yes: takes no value.\n"},
        {{"--metric=cie94", "pal.txt", "out.map"}, "glazemix: --metric: 'cie94' is not l1, rgb or lab.\n"},
        {{"--exclude=0-300", "pal.txt", "out.map"},
         "glazemix: --exclude: '0-300' is not a list of indexes 0 to 255 and ranges such as 224-255.\n"},
        {{"--exclude=0-127", "--exclude", "128-255", "pal.txt", "out.map"},
         "glazemix: --exclude: leaves none of the 256 colours to choose.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message);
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
         "/* Blend table of 2 colours, made by glazemix: entry [r][c] is the\n"
         "   palette index nearest to the blend of colours r and c. */\n"
         "#ifndef BW_TABLE_H\n#define BW_TABLE_H\n\n"
         "static const unsigned char bw_table[2][2] = {\n    {0, 0},\n    {0, 1},\n};\n\n#endif\n"},
    };
    std::filesystem::create_directory(scratch.path("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.out, banner_text);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(file_contents(scratch.path(c.arguments.back())), c.file);
    }
    const Outcome o = run({"--format=png", "pal.txt", "out.png"});
    EXPECT_EQ(o.status, 255);
    const PngImage png = read_png(scratch.path("out.png"));
    ASSERT_EQ(png.width, 2);
    ASSERT_EQ(png.height, 2);
    EXPECT_EQ(png.rgb, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}));
}

// In a format written only at the end, a stop writes nothing and says so, once the text
// screen is back; the run is still a run.
TEST_F(GlazemixProcess, KeystrokeStopInAnotherFormatIsTold) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    const Outcome o = run({"--format=raw", "pal.txt", "out.raw"}, {"VGA_KEYS=0", "VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, banner_text);
    EXPECT_EQ(o.err, "glazemix: out.raw: stopped by a keystroke; the file is left as it was.\n");
    EXPECT_EQ(file_contents(scratch.path("out.raw")), "");
    const std::string trace = file_contents(scratch.path("trace.txt"));
    EXPECT_TRUE(trace.ends_with("key check FF\nkey read 0D\nbios set 03\n"));
}

TEST_F(GlazemixProcess, AnExclusionThatLeavesNoColourOfThePaletteIsReported) {
    write_file(scratch.path("pal.txt"), "2\r\n0 0 0\r\n255 255 255\r\n");
    const Outcome o = run({"--exclude=0-1", "pal.txt", "out.map"}, {"VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "glazemix: pal.txt: couldn't build the blend table: --exclude leaves none of the 2 colours to choose.\n");
    EXPECT_TRUE(file_contents(scratch.path("trace.txt")).ends_with("bios set 03\n"));
}

TEST_F(GlazemixProcess, DoubleDashLetsANameBeginWithADash) {
    write_file(scratch.path("-pal"), "2\r\n0 0 0\r\n255 255 255\r\n");
    const Outcome o = run({"--", "-pal", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(file_contents(scratch.path("out.map")), black_white_file);
}

TEST_F(GlazemixProcess, KeystrokeStopsTheRunWithoutAFurtherWait) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    const Outcome o = run({"pal.txt", "out.map"}, {"VGA_KEYS=0", "VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, banner_text);
    EXPECT_EQ(file_contents(scratch.path("out.map")), "10\r\n\r\n");
    // One poll, which finds the key, and the read that takes it; then text mode again.
    const std::string trace = file_contents(scratch.path("trace.txt"));
    const auto keyboard_start = trace.find("key ");
    ASSERT_NE(keyboard_start, std::string::npos);
    EXPECT_EQ(trace.substr(keyboard_start), "key check FF\nkey read 0D\nbios set 03\n");
}

TEST_F(GlazemixProcess, RefusedPaletteIsReportedAfterTheModeIsBack) {
    write_file(scratch.path("pal.txt"), "300\n1 2 3\n");
    const Outcome o = run({"pal.txt", "out.map"}, {"VGA_TRACE=trace.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "glazemix: pal.txt: couldn't read the palette: the colour count 300 is outside 0 to 256.\n");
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
        const Outcome o = run({"pal.txt", "/dev/full"}, {keys, "VGA_TRACE=trace.txt"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "glazemix: /dev/full: couldn't write: No space left on device.\n");
        const std::string trace = file_contents(scratch.path("trace.txt"));
        EXPECT_TRUE(trace.ends_with("bios set 03\n")) << trace.substr(trace.size() - std::min<std::size_t>(trace.size(), 80));
    }
}

// A palette that never ends is refused after a bounded read, with the reason.
TEST_F(GlazemixProcess, EndlessPalettesAreRefused) {
    const std::string prefix = "glazemix: ";
    Outcome o = run({"/dev/zero", "out.map"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, prefix + "/dev/zero: couldn't read the palette: it is no text, and larger than any binary "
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
    EXPECT_EQ(o.err, prefix + "digits: couldn't read the palette: its first line goes on beyond 1048576 bytes, "
                              "longer than any palette's.\n");
}

TEST_F(GlazemixProcess, PaletteOptionChoosesARawPalette) {
    std::string two_palettes(1536, '\0');
    two_palettes[768] = '\x3F';  // palette 1 begins with a 6-bit red
    write_file(scratch.path("pals.raw"), two_palettes);
    Outcome o = run({"--palette=1", "pals.raw", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(file_contents(scratch.path("out.map")).starts_with("256\r\n\r\n\r\n\r\n0\r\n")) << "not a table";

    o = run({"--palette", "2", "pals.raw", "out.map"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "glazemix: pals.raw: couldn't read the palette: there is no palette 2: its 1536 bytes hold 2 "
                     "palettes, 0 to 1.\n");
}

// What the reading let pass is told on standard error once the text mode is back, before
// the banner; the run, its table and its status are what they always were.
TEST_F(GlazemixProcess, PaletteWarningsFollowTheRun) {
    write_file(scratch.path("short.txt"), "2\n0 0 0\n255 x\n");
    Outcome o = run({"short.txt", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, banner_text);
    EXPECT_EQ(o.err, "glazemix: short.txt: line 3: 'x' is not a number; the remaining 2 components repeat 255.\n");
    EXPECT_EQ(file_contents(scratch.path("out.map")), black_white_file);

    std::string dark = "16\n";
    for (int i = 0; i < 16; ++i)
        dark += std::to_string(i * 4) + " 63 " + std::to_string(63 - i) + "\n";
    write_file(scratch.path("dark.txt"), dark);
    o = run({"dark.txt", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "glazemix: dark.txt: every component is 63 or less, as in a palette of 6-bit DAC values; if it "
                     "is one, give --six-bit, or its colours come out four times too dark.\n");
    o = run({"--six-bit", "dark.txt", "out.map"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "");
}

TEST_F(GlazemixProcess, ScreenshotShowsTheFinishedTable) {
    write_file(scratch.path("pal.txt"), source_palette_text(test_colors));
    const Outcome o = run({"pal.txt", "out.map"}, {"VGA_SCREENSHOT=screen.png"});
    ASSERT_EQ(o.status, 255);
    const int n = static_cast<int>(test_colors.size());
    const Table table = table_from_file(file_contents(scratch.path("out.map")), n);
    expect_blend_table(dac_palette(test_colors), n, table);

    const PngImage png = read_png(scratch.path("screen.png"));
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

}  // namespace
