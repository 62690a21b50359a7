// The emulated PC as a program meets it: settings checked before main, standard
// input as the keyboard, the trace file and the screenshot. Each test runs the
// probe program with a controlled environment and standard input.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"
#include "tests/emupc/probe_picture.h"

namespace {

enum class Stdin { null_device, closed, file };

struct ProbeRun {
    int status = -1;  // exit status, or -1 when the probe did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "emupc_probe_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs the probe: it creates `marker` when its main runs, then does `actions`.
    ProbeRun run(const std::vector<std::string>& settings, const std::string& actions, Stdin input = Stdin::null_device,
                 const std::string& input_bytes = "") {
        Started started;
        started.arguments = {EMUPC_PROBE_PATH, path("marker"), actions};
        started.settings = settings;
        started.input = input;
        started.input_bytes = input_bytes;
        return run(started);
    }

    struct Started {
        std::vector<std::string> arguments;  // the program first
        std::vector<std::string> settings;
        Stdin input = Stdin::null_device;
        std::string input_bytes;
        std::string directory;    // "" for the test's own
        long file_size_limit = 0;  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored as the programs do; 0: none
    };

    ProbeRun run(Started started) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string input_path = path("stdin");
        if (started.input == Stdin::file) {
            std::ofstream(input_path, std::ios::binary) << started.input_bytes;
            posix_spawn_file_actions_addopen(&files, 0, input_path.c_str(), O_RDONLY, 0);
        } else if (started.input == Stdin::null_device) {
            posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        } else {
            posix_spawn_file_actions_addclose(&files, 0);
        }
        const std::string out_path = path("stdout");
        const std::string err_path = path("stderr");
        posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!started.directory.empty()) posix_spawn_file_actions_addchdir_np(&files, started.directory.c_str());

        std::vector<char*> argv;
        for (std::string& arg : started.arguments) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = started.settings;
        environment.push_back("PATH=/usr/bin:/bin");
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        // The child takes the limit and the ignored SIGXFSZ with it; this process
        // has its own back at once.
        rlimit own_limit{};
        getrlimit(RLIMIT_FSIZE, &own_limit);
        struct sigaction own_action {};
        if (started.file_size_limit) {
            const rlimit limit{static_cast<rlim_t>(started.file_size_limit), own_limit.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGXFSZ, &ignore, &own_action);
        }
        ProbeRun result;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
        if (started.file_size_limit) {
            setrlimit(RLIMIT_FSIZE, &own_limit);
            sigaction(SIGXFSZ, &own_action, nullptr);
        }
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(spawned, 0);
        if (spawned != 0) return result;
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.out = read_file(out_path);
        result.err = read_file(err_path);
        return result;
    }

    bool main_ran() const { return exists(path("marker")); }

    std::string dir;
};

TEST_F(Process, BadSettingsAreRefusedBeforeMainWithOneLine) {
    struct Case {
        std::vector<std::string> settings;
        std::string line;
    };
    const std::string trace = path("trace.txt");
    const std::string missing_dir_trace = path("no/such/dir/trace.txt");
    const Case cases[] = {
        {{"VGA_KEYS=3x", "VGA_TRACE=" + trace}, "emupc_probe: VGA_KEYS: '3x' is not N or N:C\n"},
        {{"VGA_KEYS=1,", "VGA_TRACE=" + trace}, "emupc_probe: VGA_KEYS: empty item in '1,'\n"},
        {{"VGA_VIDEO=bogus", "VGA_TRACE=" + trace}, "emupc_probe: VGA_VIDEO: 'bogus' is not window or headless\n"},
        {{"VGA_ASPECT=4x3", "VGA_TRACE=" + trace}, "emupc_probe: VGA_ASPECT: '4x3' is not square or 4:3\n"},
        {{"VGA_TRACE=" + missing_dir_trace},
         "emupc_probe: VGA_TRACE: cannot create '" + missing_dir_trace + "': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const ProbeRun result = run(c.settings, "gp");
        EXPECT_EQ(result.status, 1) << c.line;
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(main_ran()) << c.line;
        EXPECT_FALSE(exists(trace)) << "no file is created: " << c.line;
    }
}

// Without a display no window can open, whether or not the build has window
// support: the reason depends on the build.
TEST_F(Process, WindowWithoutDisplayIsRefusedBeforeMainWithOneLine) {
    const std::string trace = path("trace.txt");
    const ProbeRun result = run({"VGA_VIDEO=window", "VGA_TRACE=" + trace}, "gp");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("emupc_probe: VGA_VIDEO: ")) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(main_ran());
    EXPECT_FALSE(exists(trace));
}

TEST_F(Process, EmptySettingsCountAsUnset) {
    const ProbeRun result = run({"VGA_KEYS=", "VGA_VIDEO=", "VGA_TRACE=", "VGA_SCREENSHOT="}, "gpr");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "pending 0\nread 0\n");
    EXPECT_TRUE(main_ran());
}

// The probe enters graphics, where a window would open: the dynamic loader's
// account (LD_DEBUG=files) shows that the window's library was never loaded.
TEST_F(Process, HeadlessWhenAsked) {
    const ProbeRun result = run({"VGA_VIDEO=headless", "DISPLAY=:0", "LD_DEBUG=files"}, "gp");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "pending 0\n");
    EXPECT_NE(result.err.find("calling init"), std::string::npos) << "the loader's account is there";
    EXPECT_EQ(result.err.find("libSDL2"), std::string::npos) << result.err;
}

// Only the programs read the VGA_* settings: a tool and a test binary that link
// the emulated PC run the same whatever they say.
TEST_F(Process, ToolsAndTestBinariesIgnoreTheSettings) {
    const std::vector<std::string> settings = {"VGA_KEYS=x", "VGA_VIDEO=window", "VGA_ASPECT=round",
                                               "VGA_TRACE=" + path("no/dir/trace.txt")};
    Started tool;
    tool.arguments = {VGA_DEFAULT_PALETTE_TOOL};
    tool.settings = settings;
    const ProbeRun palette = run(tool);
    EXPECT_EQ(palette.status, 0) << palette.err;
    EXPECT_TRUE(palette.out.starts_with("256\n")) << palette.out.substr(0, 40);
    Started tests;
    tests.arguments = {EMUPC_TESTS_PATH, "--gtest_filter=Keyboard.*", "--gtest_brief=1"};
    tests.settings = settings;
    const ProbeRun suite = run(tests);
    EXPECT_EQ(suite.status, 0) << suite.out << suite.err;
}

TEST_F(Process, StandardInputBytesAreKeystrokesUntilItEnds) {
    const ProbeRun result = run({}, "pprrrp", Stdin::file, "a\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "pending -1\npending -1\nread 97\nread 10\nread 0\npending 0\n");
}

TEST_F(Process, EmptyOrClosedStandardInputIsEndedInput) {
    for (Stdin input : {Stdin::null_device, Stdin::closed}) {
        const ProbeRun result = run({}, "prr", input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "pending 0\nread 0\nread 0\n");
    }
}

TEST_F(Process, ScriptComesBeforeStandardInput) {
    const ProbeRun result = run({"VGA_KEYS=2:x"}, "pprr", Stdin::file, "abc");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "pending 0\npending -1\nread 120\nread 0\n");
}

TEST_F(Process, TraceFileHasEveryAccessInOrder) {
    const std::string trace = path("trace.txt");
    const ProbeRun result = run({"VGA_TRACE=" + trace, "VGA_KEYS=0:A"}, "oprt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(trace), "out 3C4 02\nin 3DA 00\nkey check FF\nkey read 41\nbios set 03\n");
}

// Decodes an 8-bit RGB PNG; false when it is not one.
bool decode_png(const std::string& file, int* width, int* height, std::vector<std::uint8_t>* rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    const bool plain_rgb = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return plain_rgb;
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
        const ProbeRun result = run({"VGA_SCREENSHOT=" + shot}, actions);
        EXPECT_EQ(result.status, 0) << result.err;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(decode_png(shot, &width, &height, &rgb)) << actions;
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 200);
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
    const ProbeRun result = run({"VGA_SCREENSHOT=" + shot}, "ptp");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(exists(shot));
}

std::vector<std::string> files_in(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A screenshot that cannot be written: one line with the reason, status 1, and no
// partial picture, the old file kept as it was.
TEST_F(Process, FailedScreenshotGivesTheReasonAndKeepsTheOldFile) {
    ASSERT_EQ(mkdir(path("shots").c_str(), 0755), 0);
    const std::string old_shot = path("shots/old.png");
    std::ofstream(old_shot) << "the old picture";
    struct Case {
        std::string shot;
        long file_size_limit;
        std::string reason;
    };
    const Case cases[] = {
        {path("no/dir/shot.png"), 0, "cannot create a file beside it: No such file or directory"},
        {"/dev/full", 0, "No space left on device"},
        {old_shot, 1024, "File too large"},
    };
    for (const Case& c : cases) {
        Started started;
        started.arguments = {EMUPC_PROBE_PATH, path("marker"), "gp"};
        started.settings = {"VGA_SCREENSHOT=" + c.shot};
        started.file_size_limit = c.file_size_limit;
        const ProbeRun result = run(started);
        EXPECT_EQ(result.status, 1) << c.shot;
        EXPECT_EQ(result.out, "pending 0\n");
        EXPECT_EQ(result.err, "emupc_probe: VGA_SCREENSHOT: cannot write '" + c.shot + "': " + c.reason + "\n");
        EXPECT_TRUE(read_file(old_shot) == "the old picture") << c.shot;
        EXPECT_EQ(files_in(path("shots")), std::vector<std::string>{"old.png"}) << c.shot;
    }
}

TEST_F(Process, ScreenshotReplacesAFileOnlyWhenFinishedAndKeepsItsPermissions) {
    const std::string shot = path("shot.png");
    std::ofstream(shot) << "the old picture";
    ASSERT_EQ(chmod(shot.c_str(), 0640), 0);
    const ProbeRun result = run({"VGA_SCREENSHOT=" + shot}, "gp");
    EXPECT_EQ(result.status, 0) << result.err;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    EXPECT_TRUE(decode_png(shot, &width, &height, &rgb));
    struct stat info {};
    ASSERT_EQ(stat(shot.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(Process, TraceThatCannotBeWrittenGivesOneLineAndStatus1) {
    const ProbeRun result = run({"VGA_TRACE=/dev/full", "VGA_KEYS=0:A"}, "oprt");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "pending -1\nread 65\n") << "what the program wrote is all there";
    EXPECT_EQ(result.err, "emupc_probe: VGA_TRACE: cannot write '/dev/full': No space left on device\n");
}

// No keystroke can come: standard input has ended, or the script is used up. A
// program that goes on polling is ended after a few seconds as Ctrl-Break ends it,
// its screenshot written; one that reads its key at the end returns at once.
TEST_F(Process, PollingForAKeystrokeThatCannotComeEndsTheRun) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> settings;
        std::string directory;
    };
    const Case cases[] = {
        {{EMUPC_PROBE_PATH, path("marker"), "gw"}, {}, ""},
        {{EMUPC_PROBE_PATH, path("marker"), "grw"}, {"VGA_KEYS=1:a"}, ""},
        {{MAPVIEW_PATH}, {}, EXAMPLES_DIRECTORY},
    };
    for (const Case& c : cases) {
        const std::string shot = path("shot.png");
        Started started;
        started.arguments = c.arguments;
        started.settings = c.settings;
        started.settings.push_back("VGA_VIDEO=headless");
        started.settings.push_back("VGA_SCREENSHOT=" + shot);
        started.directory = c.directory;
        const ProbeRun result = run(started);
        EXPECT_EQ(result.signal, SIGINT) << c.arguments[0] << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find("no keystroke can come"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("VGA_KEYS"), std::string::npos) << result.err;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb;
        EXPECT_TRUE(decode_png(shot, &width, &height, &rgb)) << c.arguments[0];
        EXPECT_EQ(width, 320);
        std::remove(shot.c_str());
    }
}

TEST_F(Process, BuilderWithEndedInputBuildsTheWholeTableAndEndsAtOnce) {
    Started started;
    started.arguments = {GLAZEMIX_PATH, std::string(EXAMPLES_DIRECTORY) + "/vga-default.txt", path("table.map")};
    started.settings = {"VGA_VIDEO=headless"};
    const ProbeRun result = run(started);
    EXPECT_EQ(result.status, 255) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string table = read_file(path("table.map"));
    EXPECT_TRUE(table.starts_with("256\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4 + 256 * 256);
}

}  // namespace
