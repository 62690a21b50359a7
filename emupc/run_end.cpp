// Ending signals, the exit status after a failed write of the emulated PC's own
// files, and Ctrl-Break from the emulated PC itself (see run_end.h).
#include "emupc/run_end.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "emupc/access_trace.h"
#include "emupc/machine.h"

namespace emupc {

namespace {

constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                                  SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};

// What each ending signal did before start-up: the default action, or a handler
// of a runtime that came first.
constinit struct sigaction earlier_actions[NSIG]{};
constinit std::atomic<const char*> file_to_remove{nullptr};
constinit bool own_write_failed = false;

void restore_default_and_raise(int number) {
    signal(number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    // Unblocked first: raised inside a handler, the signal would otherwise wait
    // for the handler's return, and a handler that never returns would hold it.
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(number);
}

// Async-signal-safe.
void on_ending_signal(int number, siginfo_t* info, void* context) {
    restore_terminal();
    if (const char* path = file_to_remove.load()) unlink(path);
    const struct sigaction& earlier = earlier_actions[number];
    const bool earlier_handler = (earlier.sa_flags & SA_SIGINFO) ? earlier.sa_sigaction != nullptr
                                                                  : earlier.sa_handler != SIG_DFL;
    if (!earlier_handler) {
        restore_default_and_raise(number);
        return;
    }
    sigaction(number, &earlier, nullptr);
    if (earlier.sa_flags & SA_SIGINFO) earlier.sa_sigaction(number, info, context);
    else earlier.sa_handler(number);
}

void finish_run() {
    if (!close_trace_file()) own_write_failed = true;
    if (!own_write_failed) return;
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

void install_run_end() {
    std::atexit(finish_run);
    for (int number : ending_signals) {
        struct sigaction action {};
        action.sa_sigaction = on_ending_signal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        struct sigaction earlier {};
        sigaction(number, nullptr, &earlier);
        if (!(earlier.sa_flags & SA_SIGINFO) && earlier.sa_handler == SIG_IGN) continue;
        earlier_actions[number] = earlier;
        sigaction(number, &action, nullptr);
    }
}

void note_own_write_failure() { own_write_failed = true; }

void set_file_to_remove_on_signal(const char* path) { file_to_remove.store(path); }

void end_as_ctrl_break() {
    screen_at_end();
    close_trace_file();
    restore_terminal();
    restore_default_and_raise(SIGINT);
    _exit(128 + SIGINT);  // the status a shell shows for SIGINT, should the signal not end it
}

}  // namespace emupc
