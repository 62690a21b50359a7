// Standard input as the keyboard, each byte one keystroke. When it is a terminal,
// it is switched to reading without echo and without waiting for Enter at the
// first keyboard call (Enter then gives CR, 13, as on DOS); the settings come back
// at exit, on every signal that ends the process (run_end.cpp), and while the job
// is stopped.
// A process that is not in the foreground of its terminal gets no keystrokes from
// it (the terminal belongs to another job): key_pending reports none and read_key
// returns 0 at once, and the terminal's settings are left alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "emupc/machine.h"

namespace emupc {

namespace {

constinit bool is_terminal = false;
constinit bool raw_mode_on = false;
constinit bool hooks_installed = false;
constinit termios saved_settings{};

bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void apply_raw_mode() {
    if (raw_mode_on || !in_foreground()) return;
    termios raw = saved_settings;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_mode_on = true;
}

void on_stop_signal(int number) {
    const bool was_raw = raw_mode_on;
    restore_terminal();
    signal(number, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, number);
    raise(number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the job stops here until continued
    signal(number, on_stop_signal);
    if (was_raw) apply_raw_mode();
}

void install_signal_hooks() {
    struct sigaction stop {};
    struct sigaction previous {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &previous);
    if (previous.sa_handler == SIG_IGN) sigaction(SIGTSTP, &previous, nullptr);
    std::atexit(restore_terminal);
}

void prepare_terminal() {
    if (!hooks_installed) {
        if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) return;
        hooks_installed = true;
        install_signal_hooks();
    }
    apply_raw_mode();
}

}  // namespace

// SIGTTOU is held off so that a job moved to the background still puts the
// settings back instead of stopping.
void restore_terminal() {
    if (!raw_mode_on) return;
    sigset_t hold;
    sigset_t previous;
    sigemptyset(&hold);
    sigaddset(&hold, SIGTTOU);
    sigprocmask(SIG_BLOCK, &hold, &previous);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    raw_mode_on = false;
}

int terminal_wait_descriptor() { return is_terminal && in_foreground() ? STDIN_FILENO : -1; }

void standard_input_use(bool terminal) { is_terminal = terminal; }

InputResult standard_input_read(std::uint8_t* buffer, std::size_t room, bool wait, std::size_t* count) {
    *count = 0;
    if (room == 0) return InputResult::none_now;
    if (is_terminal) {
        if (!in_foreground()) return InputResult::none_now;
        prepare_terminal();
    }
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, wait ? -1 : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return InputResult::none_now;
        const ssize_t got = read(STDIN_FILENO, buffer, room);
        if (got > 0) {
            *count = static_cast<std::size_t>(got);
            return InputResult::keys;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (!wait) return InputResult::none_now;
            continue;
        }
        if (got < 0 && errno == EIO && is_terminal) return InputResult::none_now;  // moved to the background
        return InputResult::ended;  // end of input, closed or unreadable
    }
}

}  // namespace emupc
