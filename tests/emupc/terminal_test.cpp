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
    }

    // Starts the probe with the pseudo-terminal as its controlling terminal and
    // standard input; `background` puts it in a process group of its own.
    void start(const char* actions, bool background = false) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            std::string marker = out_path + ".marker";
            char* argv[] = {const_cast<char*>(EMUPC_PROBE_PATH), marker.data(), const_cast<char*>(actions), nullptr};
            char* envp[] = {nullptr};
            if (background) {
                const pid_t job = fork();
                if (job == 0) {
                    setpgid(0, 0);
                    execve(EMUPC_PROBE_PATH, argv, envp);
                    _exit(127);
                }
                int status = 0;
                waitpid(job, &status, WUNTRACED);
                if (WIFSTOPPED(status)) kill(job, SIGKILL);
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
            }
            execve(EMUPC_PROBE_PATH, argv, envp);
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

    std::string output() const {
        std::ifstream file(out_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    int master = -1;
    int slave = -1;
    termios initial{};
    pid_t child = -1;
    std::string out_path;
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

}  // namespace
