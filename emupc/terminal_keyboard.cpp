// The terminal that is standard input as the keyboard, each byte one keystroke. It
// is switched to reading without echo and without waiting for Enter at the first
// keyboard call (Enter then gives CR, 13, as on DOS, and the escape sequence of a key
// such as Page Down the two keystrokes DOS gives for it: terminal_keys.h); the
// settings come back at exit, on every signal that ends the process (run_end.cpp),
// and while the job is stopped.
// A process that is not in the foreground of its terminal gets no keystrokes from
// it (the terminal belongs to another job): key_pending reports none and read_key
// returns 0 at once, and the terminal's settings are left alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "emupc/machine.h"
#include "emupc/terminal_keys.h"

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

void terminal_keyboard_use() { is_terminal = true; }

namespace {

// Reads what the terminal has, at most `room` bytes, waiting for some when `wait`.
InputResult read_bytes(std::uint8_t* buffer, std::size_t room, bool wait, std::size_t* count) {
    *count = 0;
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
        if (got < 0 && errno == EIO) return InputResult::none_now;  // moved to the background
        return InputResult::ended;  // hung up, closed or unreadable
    }
}

// A terminal sends the whole escape sequence of a key at once; what has not come
// after this long after its start is not coming, and the ESC was the Escape key.
constexpr int sequence_rest_wait_ms = 50;

// Keystrokes made of the terminal's bytes and not handed over yet: the queue had no
// room for them.
constexpr std::size_t terminal_read_size = 64;
constinit std::array<std::uint8_t, terminal_read_size> terminal_keys{};
constinit std::size_t terminal_keys_next = 0;
constinit std::size_t terminal_keys_end = 0;

// Reads the terminal into terminal_keys, waiting for a keystroke when `wait`.
InputResult read_terminal_keys(bool wait) {
    std::array<std::uint8_t, terminal_read_size> bytes{};
    for (;;) {
        std::size_t size = 0;
        const InputResult result = read_bytes(bytes.data(), bytes.size(), wait, &size);
        if (result != InputResult::keys) return result;
        std::size_t made = 0;
        const std::size_t used = terminal_keystrokes(bytes.data(), size, true, terminal_keys.data(), &made);
        if (used < size) {
            // The start of a sequence ends the bytes read: its rest is on its way.
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.begin() + static_cast<std::ptrdiff_t>(size),
                      bytes.begin());
            size -= used;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            std::size_t more = 0;
            if (poll(&input, 1, sequence_rest_wait_ms) > 0) read_bytes(bytes.data() + size, bytes.size() - size, false, &more);
            std::size_t rest_made = 0;
            terminal_keystrokes(bytes.data(), size + more, false, terminal_keys.data() + made, &rest_made);
            made += rest_made;
        }
        terminal_keys_next = 0;
        terminal_keys_end = made;
        if (made > 0 || !wait) return made > 0 ? InputResult::keys : InputResult::none_now;
    }
}

}  // namespace

InputResult terminal_read(std::uint8_t* buffer, std::size_t room, bool wait, std::size_t* count) {
    *count = 0;
    if (room == 0 || !is_terminal || !in_foreground()) return InputResult::none_now;
    prepare_terminal();
    if (terminal_keys_next == terminal_keys_end) {
        const InputResult result = read_terminal_keys(wait);
        if (result != InputResult::keys) return result;
    }
    *count = std::min(room, terminal_keys_end - terminal_keys_next);
    std::copy_n(terminal_keys.begin() + static_cast<std::ptrdiff_t>(terminal_keys_next), *count, buffer);
    terminal_keys_next += *count;
    return InputResult::keys;
}

}  // namespace emupc
