// The terminal as the keyboard: the probe runs on a pseudo-terminal of its own,
// as the foreground job (or, in one test, in the background) of a new session.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave, &initial), 0);
        ASSERT_TRUE(initial.c_lflag & ICANON);
        ASSERT_TRUE(initial.c_lflag & ECHO);
    }
    void TearDown() override {
        close(master);
        if (slave >= 0) close(slave);
    }

    // Starts the probe with the pseudo-terminal as its controlling terminal and
    // standard input; `background` puts it in a process group of its own.
    // `settings` is the probe's environment; `error_to_terminal` gives it the
    // pseudo-terminal as standard error too (else it is captured).
    void start(const char* actions, bool background = false, std::vector<std::string> settings = {},
               bool error_to_terminal = false) {
        start_program({EMUPC_PROBE_PATH, marker(), actions}, background, std::move(settings), error_to_terminal);
    }

    // Another program of the emulated PC, in the scratch directory, the same way.
    void start_program(std::vector<std::string> arguments, bool background = false,
                       std::vector<std::string> settings = {}, bool error_to_terminal = false) {
        ChildLaunch probe;
        probe.arguments = std::move(arguments);
        probe.directory = scratch.directory;
        probe.environment = std::move(settings);
        probe.terminal = ttyname(slave);
        probe.background = background;
        probe.input.kind = Stream::terminal;
        if (error_to_terminal) probe.errors.kind = Stream::terminal;
        child = start_child(probe);
        close(slave);
        slave = -1;
    }

    // True once the terminal reads without echo and without waiting for Enter.
    bool wait_for_raw_mode() const {
        for (int i = 0; i < 500; ++i) {
            termios now{};
            if (tcgetattr(master, &now) == 0 && !(now.c_lflag & ICANON)) return !(now.c_lflag & ECHO);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The probe's end, waited for a few seconds at the most.
    ChildEnd wait_for_child() {
        ChildEnd end = finish_child(child, std::chrono::seconds(5));
        EXPECT_FALSE(end.killed_at_deadline) << "the probe did not end";
        return end;
    }

    void expect_settings_restored() const {
        termios now{};
        ASSERT_EQ(tcgetattr(master, &now), 0);
        EXPECT_EQ(now.c_lflag, initial.c_lflag);
        EXPECT_EQ(now.c_iflag, initial.c_iflag);
    }

    std::string marker() const { return scratch.path("marker"); }
    bool marker_there() const { return access(marker().c_str(), F_OK) == 0; }

    // What the probe has written to the terminal so far, waited for until it
    // contains `wanted` (or a few seconds have passed).
    std::string terminal_output(const std::string& wanted) {
        for (int i = 0; i < 500 && terminal_text.find(wanted) == std::string::npos; ++i) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) terminal_text.append(buffer, static_cast<std::size_t>(got));
        }
        return terminal_text;
    }

    // Opens a new pseudo-terminal for the next start.
    void renew_terminal() {
        close(master);
        if (slave >= 0) close(slave);
        terminal_text.clear();
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }

    ScratchDirectory scratch;
    int master = -1;
    int slave = -1;
    termios initial{};
    Child child;
    std::string terminal_text;
};

// A key counts as soon as it is typed, without Enter; Enter itself is a carriage return.
TEST_F(Terminal, KeysArriveWithoutEnterAndSettingsComeBackAtExit) {
    const struct {
        const char* actions;
        const char* typed;
        const char* output;
    } cases[] = {
        {"pr", "k", "pending 0\nread 107\n"},
        {"r", "\r", "read 13\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        renew_terminal();
        start(c.actions);
        ASSERT_TRUE(wait_for_raw_mode());
        ASSERT_EQ(write(master, c.typed, 1), 1);
        const ChildEnd end = wait_for_child();
        ASSERT_NE(end.status, -1) << describe(end);
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.output, c.output);
        expect_settings_restored();
    }
}

// The escape sequences terminals send for keys that give no character are those keys'
// two keystrokes, 0 and the scan code, as from the window; a sequence of a key the PC
// has not gives none, and ESC alone is Escape.
TEST_F(Terminal, KeySequencesArriveAsDosGivesThoseKeys) {
    const struct {
        const char* typed;
        std::vector<int> codes;
    } keys[] = {
        {"\x1b[6~", {0, 0x51}},   // Page Down
        {"\x1b[5~", {0, 0x49}},   // Page Up
        {"\x1bOA", {0, 0x48}},    // Up, in the cursor keys' application mode
        {"\x1b[1;5D", {0, 0x4B}},  // Ctrl+Left: the modifier is let go
        {"\x1b[[A", {0, 0x3B}},   // the Linux console's F1
        {"\x1b[24~", {0, 0x86}},  // F12
        {"\x1b[99~", {}},         // no key the PC has
        {"q", {'q'}},
        {"\x1bx", {27, 'x'}},     // Alt+x
        {"\x1b", {27}},           // Escape, and nothing after it for a while
    };
    std::string typed;
    std::string actions;
    std::string output;
    for (const auto& key : keys) {
        typed += key.typed;
        for (int code : key.codes) {
            actions += "r";
            output += "read " + std::to_string(code) + "\n";
        }
    }
    start(actions.c_str());
    ASSERT_TRUE(wait_for_raw_mode());
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const ChildEnd end = wait_for_child();
    ASSERT_NE(end.status, -1) << describe(end);
    EXPECT_EQ(end.output, output);
}

TEST_F(Terminal, CtrlCEndsTheProgramWithSettingsRestored) {
    start("r");
    ASSERT_TRUE(wait_for_raw_mode());
    ASSERT_EQ(write(master, "\x03", 1), 1);
    const ChildEnd end = wait_for_child();
    ASSERT_NE(end.signal, 0) << describe(end);
    EXPECT_EQ(end.signal, SIGINT);
    expect_settings_restored();
}

TEST_F(Terminal, BackgroundJobGetsNoKeystrokesAndLeavesTheTerminalAlone) {
    start("prr", true);
    const ChildEnd end = wait_for_child();
    ASSERT_NE(end.status, -1) << describe(end);
    EXPECT_EQ(end.status, 0) << "100: the job was stopped";
    EXPECT_EQ(end.output, "pending 0\nread 0\nread 0\n");
    expect_settings_restored();
}

// A sanitizer's runtime handles SIGSEGV before the emulated PC: after the terminal
// is back, its report ends the process instead of the signal.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizer_takes_sigsegv = true;
#else
constexpr bool sanitizer_takes_sigsegv = false;
#endif

// The real-time signals, whose default action ends the process too: 32 and 33, which the
// C library keeps below SIGRTMIN, the first, one between and the last.
const int real_time_signals[] = {32, 33, SIGRTMIN, SIGRTMIN + 16, SIGRTMAX};

// Every signal whose default action ends the process puts the terminal back and
// then ends it by that same signal: in any program of the emulated PC, and in mapview
// drawing its maps.
TEST_F(Terminal, EndingSignalsRestoreTheSettingsAndEndTheProgramByTheSignal) {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGABRT, SIGSEGV};
    signals.insert(signals.end(), std::begin(real_time_signals), std::end(real_time_signals));
    for (const bool probe : {true, false}) {
        for (int number : signals) {
            if (!probe && number != SIGTERM && number < 32)
                continue;
            SCOPED_TRACE(std::string(probe ? "probe, " : "mapview, ") + strsignal(number));
            renew_terminal();
            if (probe)
                start("r");
            else
                start_program({MAPVIEW_PATH}, false, {"VGA_VIDEO=headless"});
            ASSERT_TRUE(wait_for_raw_mode());
            kill(child.pid, number);
            const ChildEnd end = wait_for_child();
            const bool sanitizer_report = sanitizer_takes_sigsegv && number == SIGSEGV && end.status != -1;
            EXPECT_TRUE(end.signal == number || sanitizer_report) << describe(end);
            expect_settings_restored();
        }
    }
}

// A program's own handler cleans up, gives the signal back to the emulated PC's
// handler it found, and raises it again: both have done their part.
TEST_F(Terminal, ProgramHandlerChainsToTheEmulatedPcs) {
    for (int number : {SIGUSR1, SIGTERM}) {
        renew_terminal();
        start("hr");
        ASSERT_TRUE(wait_for_raw_mode());
        ASSERT_TRUE(marker_there());
        kill(child.pid, number);
        const ChildEnd end = wait_for_child();
        EXPECT_EQ(end.signal, number) << strsignal(number) << ": " << describe(end);
        EXPECT_FALSE(marker_there()) << "the program's cleanup ran";
        expect_settings_restored();
    }
}

// Headless, a program that waits for a key from the terminal says so once on
// the terminal: in read_key's wait at once, when polling after a second.
TEST_F(Terminal, WaitForAKeyWithoutWindowIsToldOnce) {
    const std::string line = "emupc_probe: waiting for a key (the screen is not shown: no window).";
    for (const char* actions : {"rr", "wr"}) {
        renew_terminal();
        start(actions, false, {"VGA_VIDEO=headless"}, true);
        ASSERT_TRUE(wait_for_raw_mode());
        EXPECT_NE(terminal_output(line).find(line), std::string::npos) << actions;
        ASSERT_EQ(write(master, "ab", 2), 2);
        const ChildEnd end = wait_for_child();
        EXPECT_EQ(end.status, 0) << actions;
        const std::string shown = terminal_output("\n" + line);
        EXPECT_EQ(shown.find(line), shown.rfind(line)) << actions << ": once only";
        EXPECT_NE(end.output.find("read 97"), std::string::npos) << actions;
    }
}

// Nothing is said where no user reads it or where a script gives the keys.
TEST_F(Terminal, NoWordOfTheWaitWhenStandardErrorIsAFileOrKeysAreScripted) {
    start("r", false, {"VGA_VIDEO=headless"});
    ASSERT_TRUE(wait_for_raw_mode());
    ASSERT_EQ(write(master, "k", 1), 1);
    const ChildEnd to_file = wait_for_child();
    EXPECT_NE(to_file.status, -1) << describe(to_file);
    EXPECT_EQ(to_file.errors, "");

    renew_terminal();
    start("pr", false, {"VGA_VIDEO=headless", "VGA_KEYS=2:k"}, true);
    const ChildEnd scripted = wait_for_child();
    EXPECT_EQ(scripted.status, 0);
    EXPECT_EQ(scripted.output, "pending 0\nread 107\n");
    EXPECT_EQ(terminal_output("waiting"), "");
}

}  // namespace
