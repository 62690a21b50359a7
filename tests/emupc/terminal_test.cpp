// The terminal as the keyboard: the probe runs on a pseudo-terminal of its own,
// as the foreground job (or, in one test, in the background) of a new session.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave, &initial), 0);
        ASSERT_TRUE(initial.c_lflag & ICANON);
        ASSERT_TRUE(initial.c_lflag & ECHO);
        out_path = ::testing::TempDir() + "emupc_terminal_out_" + std::to_string(getpid());
    }
    void TearDown() override {
        close(master);
        if (slave >= 0) close(slave);
        std::remove(out_path.c_str());
        std::remove((out_path + ".marker").c_str());
        std::remove((out_path + ".err").c_str());
    }

    // Starts the probe with the pseudo-terminal as its controlling terminal and
    // standard input; `background` puts it in a process group of its own.
    // `settings` is the probe's environment; `error_to_terminal` gives it the
    // pseudo-terminal as standard error too (else a file beside its output).
    void start(const char* actions, bool background = false, std::vector<std::string> settings = {},
               bool error_to_terminal = false) {
        std::vector<char*> envp;
        for (std::string& setting : settings) envp.push_back(setting.data());
        envp.push_back(nullptr);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            if (error_to_terminal) {
                dup2(slave, 2);
            } else {
                const int err = open((out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(err, 2);
            }
            std::string marker = out_path + ".marker";
            char* argv[] = {const_cast<char*>(EMUPC_PROBE_PATH), marker.data(), const_cast<char*>(actions), nullptr};
            if (background) {
                const pid_t job = fork();
                if (job == 0) {
                    setpgid(0, 0);
                    execve(EMUPC_PROBE_PATH, argv, envp.data());
                    _exit(127);
                }
                int status = 0;
                waitpid(job, &status, WUNTRACED);
                if (WIFSTOPPED(status)) kill(job, SIGKILL);
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
            }
            execve(EMUPC_PROBE_PATH, argv, envp.data());
            _exit(127);
        }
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

    int wait_for_child() const {
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(child, &status, WNOHANG) == child) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the probe did not end";
        return status;
    }

    void expect_settings_restored() const {
        termios now{};
        ASSERT_EQ(tcgetattr(master, &now), 0);
        EXPECT_EQ(now.c_lflag, initial.c_lflag);
        EXPECT_EQ(now.c_iflag, initial.c_iflag);
    }

    static std::string file_text(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::string output() const { return file_text(out_path); }
    std::string error_file() const { return file_text(out_path + ".err"); }
    bool marker_there() const { return access((out_path + ".marker").c_str(), F_OK) == 0; }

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

    int master = -1;
    int slave = -1;
    termios initial{};
    pid_t child = -1;
    std::string out_path;
    std::string terminal_text;
};

TEST_F(Terminal, KeystrokeArrivesWithoutEnterAndSettingsComeBackAtExit) {
    start("pr");
    ASSERT_TRUE(wait_for_raw_mode());
    ASSERT_EQ(write(master, "k", 1), 1);
    const int status = wait_for_child();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output(), "pending 0\nread 107\n");
    expect_settings_restored();
}

TEST_F(Terminal, EnterGivesCarriageReturn) {
    start("r");
    ASSERT_TRUE(wait_for_raw_mode());
    ASSERT_EQ(write(master, "\r", 1), 1);
    const int status = wait_for_child();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(output(), "read 13\n");
}

TEST_F(Terminal, CtrlCEndsTheProgramWithSettingsRestored) {
    start("r");
    ASSERT_TRUE(wait_for_raw_mode());
    ASSERT_EQ(write(master, "\x03", 1), 1);
    const int status = wait_for_child();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    expect_settings_restored();
}

TEST_F(Terminal, BackgroundJobGetsNoKeystrokesAndLeavesTheTerminalAlone) {
    start("prr", true);
    const int status = wait_for_child();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: the job was stopped";
    EXPECT_EQ(output(), "pending 0\nread 0\nread 0\n");
    expect_settings_restored();
}

// A sanitizer's runtime handles SIGSEGV before the emulated PC: after the terminal
// is back, its report ends the process instead of the signal.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizer_takes_sigsegv = true;
#else
constexpr bool sanitizer_takes_sigsegv = false;
#endif

// Every signal whose default action ends the process puts the terminal back and
// then ends it by that same signal.
TEST_F(Terminal, EndingSignalsRestoreTheSettingsAndEndTheProgramByTheSignal) {
    const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGABRT, SIGSEGV};
    for (int number : signals) {
        renew_terminal();
        start("r");
        ASSERT_TRUE(wait_for_raw_mode()) << strsignal(number);
        kill(child, number);
        const int status = wait_for_child();
        const bool sanitizer_report = sanitizer_takes_sigsegv && number == SIGSEGV && WIFEXITED(status);
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == number) || sanitizer_report)
            << strsignal(number) << ": status " << status;
        expect_settings_restored();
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
        kill(child, number);
        const int status = wait_for_child();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << strsignal(number) << ": status " << status;
        EXPECT_FALSE(marker_there()) << "the program's cleanup ran";
        expect_settings_restored();
    }
}

// Headless, a program that waits for a key from the terminal says so once on
// the terminal: in read_key's wait at once, when polling after a second.
TEST_F(Terminal, WaitForAKeyWithoutWindowIsToldOnce) {
    const std::string line = "emupc_probe: waiting for a key (the screen is not shown: no window)";
    for (const char* actions : {"rr", "wr"}) {
        renew_terminal();
        start(actions, false, {"VGA_VIDEO=headless"}, true);
        ASSERT_TRUE(wait_for_raw_mode());
        EXPECT_NE(terminal_output(line).find(line), std::string::npos) << actions;
        ASSERT_EQ(write(master, "ab", 2), 2);
        const int status = wait_for_child();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << actions;
        const std::string shown = terminal_output("\n" + line);
        EXPECT_EQ(shown.find(line), shown.rfind(line)) << actions << ": once only";
        EXPECT_NE(output().find("read 97"), std::string::npos) << actions;
    }
}

// Nothing is said where no user reads it or where a script gives the keys.
TEST_F(Terminal, NoWordOfTheWaitWhenStandardErrorIsAFileOrKeysAreScripted) {
    start("r", false, {"VGA_VIDEO=headless"});
    ASSERT_TRUE(wait_for_raw_mode());
    ASSERT_EQ(write(master, "k", 1), 1);
    int status = wait_for_child();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(error_file(), "");

    renew_terminal();
    start("pr", false, {"VGA_VIDEO=headless", "VGA_KEYS=2:k"}, true);
    status = wait_for_child();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(output(), "pending 0\nread 107\n");
    EXPECT_EQ(terminal_output("waiting"), "");
}

}  // namespace
