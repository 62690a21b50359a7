// The emulated PC as a program meets it: settings checked before main, standard
// input that is no keyboard, the trace file and the screenshot. Each test runs the
// probe program with a controlled environment and standard input.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"
#include "tests/emupc/probe_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class Process : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.path(name); }

    // The program with `settings` and a PATH as its whole environment, standard input
    // /dev/null unless set.
    ChildLaunch launch(std::vector<std::string> arguments, std::vector<std::string> settings) const {
        ChildLaunch result;
        result.arguments = std::move(arguments);
        result.environment = std::move(settings);
        result.environment.emplace_back("PATH=/usr/bin:/bin");
        return result;
    }

    // Runs the probe: it creates `marker` when its main runs, then does `actions`.
    ChildEnd run(const std::vector<std::string>& settings, const std::string& actions,
                 const StandardStream& input = {}) {
        ChildLaunch probe = launch({EMUPC_PROBE_PATH, path("marker"), actions}, settings);
        probe.input = input;
        return run_child(probe);
    }

    bool main_ran() const { return exists(path("marker")); }

    ScratchDirectory scratch;
};

TEST_F(Process, BadSettingsAreRefusedBeforeMainWithOneLine) {
    struct Case {
        std::vector<std::string> settings;
        std::string line;
    };
    const std::string trace = path("trace.txt");
    const std::string missing_dir_trace = path("no/such/dir/trace.txt");
    const Case cases[] = {
        {{"VGA_KEYS=3x", "VGA_TRACE=" + trace}, "emupc_probe: VGA_KEYS: '3x' is not N, N:C or N:KEY.\n"},
        {{"VGA_KEYS=1,", "VGA_TRACE=" + trace}, "emupc_probe: VGA_KEYS: empty item in '1,'.\n"},
        {{"VGA_VIDEO=bogus", "VGA_TRACE=" + trace}, "emupc_probe: VGA_VIDEO: 'bogus' is not window or headless.\n"},
        {{"VGA_ASPECT=4x3", "VGA_TRACE=" + trace}, "emupc_probe: VGA_ASPECT: '4x3' is not square or 4:3.\n"},
        {{"VGA_TRACE=" + missing_dir_trace},
         "emupc_probe: VGA_TRACE: couldn't create '" + missing_dir_trace + "': No such file or directory.\n"},
    };
    for (const Case& c : cases) {
        const ChildEnd result = run(c.settings, "gp");
        EXPECT_EQ(result.status, 1) << c.line;
        EXPECT_EQ(result.errors, c.line);
        EXPECT_EQ(result.output, "");
        EXPECT_FALSE(main_ran()) << c.line;
        EXPECT_FALSE(exists(trace)) << "no file is created: " << c.line;
    }
}

// Without a display no window can open, whether or not the build has window
// support: the reason depends on the build.
TEST_F(Process, WindowWithoutDisplayIsRefusedBeforeMainWithOneLine) {
    const std::string trace = path("trace.txt");
    const ChildEnd result = run({"VGA_VIDEO=window", "VGA_TRACE=" + trace}, "gp");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.errors.starts_with("emupc_probe: VGA_VIDEO: ")) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(main_ran());
    EXPECT_FALSE(exists(trace));
}

TEST_F(Process, EmptySettingsCountAsUnset) {
    const ChildEnd result = run({"VGA_KEYS=", "VGA_VIDEO=", "VGA_TRACE=", "VGA_SCREENSHOT="}, "gpr");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "pending 0\nread 0\n");
    EXPECT_TRUE(main_ran());
}

// The probe enters graphics, where a window would open: the dynamic loader's
// account (LD_DEBUG=files) shows that the window's library was never loaded.
TEST_F(Process, HeadlessWhenAsked) {
    const ChildEnd result = run({"VGA_VIDEO=headless", "DISPLAY=:0", "LD_DEBUG=files"}, "gp");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "pending 0\n");
    EXPECT_NE(result.errors.find("calling init"), std::string::npos) << "the loader's account is there";
    EXPECT_EQ(result.errors.find("libSDL2"), std::string::npos) << result.errors;
}

// Only the programs read the VGA_* settings: a tool and a test binary that link
// the emulated PC run the same whatever they say.
TEST_F(Process, ToolsAndTestBinariesIgnoreTheSettings) {
    const std::vector<std::string> settings = {"VGA_KEYS=x", "VGA_VIDEO=window", "VGA_ASPECT=round",
                                               "VGA_TRACE=" + path("no/dir/trace.txt")};
    const ChildEnd palette = run_child(launch({VGA_DEFAULT_PALETTE_TOOL}, settings));
    EXPECT_EQ(palette.status, 0) << palette.errors;
    EXPECT_TRUE(palette.output.starts_with("256\n")) << palette.output.substr(0, 40);
    const ChildEnd suite = run_child(launch({EMUPC_TESTS_PATH, "--gtest_filter=Keyboard.*", "--gtest_brief=1"}, settings));
    EXPECT_EQ(suite.status, 0) << suite.output << suite.errors;
}

// Standard input that is not a terminal belongs to the script that started the program
// (the list of a `while read` loop): it is never read, whatever it holds, and no
// keystroke can come from it; a script's keystrokes still come.
TEST_F(Process, StandardInputThatIsNoTerminalIsNeverRead) {
    const struct {
        std::vector<std::string> settings;
        std::string actions;
        std::string output;
    } cases[] = {
        {{}, "pprrp", "pending 0\npending 0\nread 0\nread 0\npending 0\n"},
        {{"VGA_KEYS=2:x"}, "pprr", "pending 0\npending -1\nread 120\nread 0\n"},
    };
    for (const auto& c : cases) {
        int input[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(write(input[1], "a\nb\n", 4), 4);
        close(input[1]);
        const ChildEnd result = run(c.settings, c.actions, {Stream::descriptor, "", input[0]});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output, c.output);
        char left[8] = {};
        EXPECT_EQ(read(input[0], left, sizeof left), 4) << c.actions;
        EXPECT_EQ(std::string(left), "a\nb\n") << "every byte is still there for the script";
        close(input[0]);
    }
}

TEST_F(Process, EmptyOrClosedStandardInputIsEndedInput) {
    for (Stream input : {Stream::null_device, Stream::closed}) {
        const ChildEnd result = run({}, "prr", {input, "", -1});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output, "pending 0\nread 0\nread 0\n");
    }
}

TEST_F(Process, TraceFileHasEveryAccessInOrder) {
    const std::string trace = path("trace.txt");
    const ChildEnd result = run({"VGA_TRACE=" + trace, "VGA_KEYS=0:A"}, "oprt");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(file_contents(trace), "out 3C4 02\nin 3DA 00\nkey check FF\nkey read 41\nbios set 03\n");
}

// The probe's picture as the screen shows it, from the same drawing in this process.
emupc::Picture probe_picture_on_screen() {
    emupc::reset();
    bios_set_video_mode(0x13);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            memory_write_byte(video_memory + static_cast<std::uint32_t>(y * 320 + x), probe_colour(x, y));
    return emupc::screen_picture();
}

TEST_F(Process, ScreenshotIsThePictureOnScreenWhenTheProgramLeavesGraphicsOrEnds) {
    const emupc::Picture on_screen = probe_picture_on_screen();
    for (const char* actions : {"gp", "gtp"}) {
        const std::string shot = path("shot.png");
        const ChildEnd result = run({"VGA_SCREENSHOT=" + shot}, actions);
        EXPECT_EQ(result.status, 0) << result.errors;
        const RgbImage screenshot = read_png(shot);
        ASSERT_EQ(screenshot.storage, PngStorage::rgb_8bit) << actions;
        EXPECT_EQ(screenshot.width, 320);
        EXPECT_EQ(screenshot.height, 200);
        const std::vector<std::uint8_t>& rgb = screenshot.rgb;
        EXPECT_TRUE(rgb == on_screen.rgb) << actions;
        // The 'F' in the BIOS palette's white, the corner in its entry 32, blue.
        const auto pixel = [&](int x, int y) {
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * 320 + x);
            return std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]};
        };
        EXPECT_EQ(pixel(25, 100), (std::vector<int>{255, 255, 255})) << actions;
        EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 255})) << actions;
        std::remove(shot.c_str());
    }
}

TEST_F(Process, NoScreenshotWithoutGraphics) {
    const std::string shot = path("shot.png");
    const ChildEnd result = run({"VGA_SCREENSHOT=" + shot}, "ptp");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(exists(shot));
}

// A screenshot that cannot be written: one line with the reason, status 1, and no
// partial picture, the old file kept as it was.
TEST_F(Process, FailedScreenshotGivesTheReasonAndKeepsTheOldFile) {
    ASSERT_EQ(mkdir(path("shots").c_str(), 0755), 0);
    const std::string old_shot = path("shots/old.png");
    write_file(old_shot, "the old picture");
    struct Case {
        std::string shot;
        rlim_t file_size_limit;
        std::string reason;
    };
    const Case cases[] = {
        {path("no/dir/shot.png"), RLIM_INFINITY, "couldn't create a file beside it: No such file or directory"},
        {"/dev/full", RLIM_INFINITY, "No space left on device"},
        {old_shot, 1024, "File too large"},
    };
    for (const Case& c : cases) {
        ChildLaunch probe = launch({EMUPC_PROBE_PATH, path("marker"), "gp"}, {"VGA_SCREENSHOT=" + c.shot});
        // The file size signal ignored, as the programs ignore it.
        probe.file_size_limit = c.file_size_limit;
        probe.ignore_file_size_signal = true;
        const ChildEnd result = run_child(probe);
        EXPECT_EQ(result.status, 1) << c.shot;
        EXPECT_EQ(result.output, "pending 0\n");
        EXPECT_EQ(result.errors, "emupc_probe: VGA_SCREENSHOT: couldn't write '" + c.shot + "': " + c.reason + ".\n");
        EXPECT_TRUE(file_contents(old_shot) == "the old picture") << c.shot;
        EXPECT_EQ(names_in(path("shots")), std::vector<std::string>{"old.png"}) << c.shot;
    }
}

TEST_F(Process, ScreenshotReplacesAFileOnlyWhenFinishedAndKeepsItsPermissions) {
    const std::string shot = path("shot.png");
    write_file(shot, "the old picture");
    ASSERT_EQ(chmod(shot.c_str(), 0640), 0);
    const ChildEnd result = run({"VGA_SCREENSHOT=" + shot}, "gp");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(read_png(shot).storage, PngStorage::rgb_8bit);
    struct stat info {};
    ASSERT_EQ(stat(shot.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(Process, TraceThatCannotBeWrittenGivesOneLineAndStatus1) {
    const ChildEnd result = run({"VGA_TRACE=/dev/full", "VGA_KEYS=0:A"}, "oprt");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "pending -1\nread 65\n") << "what the program wrote is all there";
    EXPECT_EQ(result.errors, "emupc_probe: VGA_TRACE: couldn't write '/dev/full': No space left on device.\n");
}

// No keystroke can come: standard input is no terminal, or the script is used up. A
// program that goes on polling is ended after a few seconds as Ctrl-Break ends it,
// its screenshot written; one that reads its key at the end returns at once.
TEST_F(Process, PollingForAKeystrokeThatCannotComeEndsTheRun) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> settings;
        std::string directory;
        std::string reason;
    };
    const Case cases[] = {
        {{EMUPC_PROBE_PATH, path("marker"), "gw"}, {}, "", "(standard input is not a terminal)"},
        {{EMUPC_PROBE_PATH, path("marker"), "grw"}, {"VGA_KEYS=1:a"}, "", "(no VGA_KEYS item is left)"},
        {{MAPVIEW_PATH}, {}, EXAMPLES_DIRECTORY, "(standard input is not a terminal)"},
    };
    for (const Case& c : cases) {
        const std::string shot = path("shot.png");
        std::vector<std::string> settings = c.settings;
        settings.push_back("VGA_VIDEO=headless");
        settings.push_back("VGA_SCREENSHOT=" + shot);
        ChildLaunch started = launch(c.arguments, settings);
        started.directory = c.directory;
        const ChildEnd result = run_child(started);
        EXPECT_EQ(result.signal, SIGINT) << c.arguments[0] << ": " << result.errors;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        EXPECT_NE(result.errors.find("no keystroke can come " + c.reason), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("VGA_KEYS"), std::string::npos) << result.errors;
        const RgbImage screenshot = read_png(shot);
        EXPECT_EQ(screenshot.storage, PngStorage::rgb_8bit) << c.arguments[0];
        EXPECT_EQ(screenshot.width, 320);
        std::remove(shot.c_str());
    }
}

TEST_F(Process, BuilderWithEndedInputBuildsTheWholeTableAndEndsAtOnce) {
    const ChildEnd result = run_child(launch(
        {GLAZEMIX_PATH, std::string(EXAMPLES_DIRECTORY) + "/vga-default.txt", path("table.map")}, {"VGA_VIDEO=headless"}));
    EXPECT_EQ(result.status, 255) << result.errors;
    EXPECT_EQ(result.errors, "");
    const std::string table = file_contents(path("table.map"));
    EXPECT_TRUE(table.starts_with("256\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4 + 256 * 256);
}

}  // namespace
