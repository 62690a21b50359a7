// The signals whose default action ends the process, and one handler for all of them:
// it runs what the program asked to have done before the end (the terminal's settings
// put back, a file being written removed), then ends the process by the same signal, as
// it would have ended without the handler (130 for SIGINT in a shell, 141 for SIGPIPE).
//
// They are SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1,
// SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF,
// SIGIO, SIGPWR, SIGSYS and every real-time signal, 32 to 64 on Linux: the C library
// keeps the first two for its threads and will not set their action, so they are set
// through the kernel directly, for as long as the C library does not take them.
// SIGXFSZ is left out (the programs ignore it, so that a file-size limit is a failed
// write), and SIGKILL cannot be caught.
//
// A signal the process was started with ignored (nohup, a background job) stays ignored.
// A handler that was there before the first cleanup was added (a sanitizer's) is called
// after the cleanups, instead of the default action.
#pragma once

#include <signal.h>

// Something the handler does before the process ends: async-signal-safe, and harmless when
// done twice.
using EndingCleanup = void (*)();

// Adds `cleanup` to what the handler does, after the cleanups added before it; installs the
// handler the first time.
void add_ending_cleanup(EndingCleanup cleanup);

// The cleanups, now, for an end the program makes itself as a signal would.
void run_ending_cleanups();

// Ends the process by signal `number` as its default action ends it: the action reset,
// the signal unblocked and raised. Async-signal-safe.
[[noreturn]] void end_by_signal(int number);

// The signal mask as the kernel holds it, the signals the C library keeps among them.
struct HeldSignals {
    unsigned long kernel_mask[(_NSIG - 1) / (8 * sizeof(unsigned long))];
};

// Holds every signal off, those the C library keeps too, until release_signals puts the
// mask it was given back: for a step that no signal may come between (a file made and
// noted for removal). Async-signal-safe.
void hold_all_signals(HeldSignals* previous);
void release_signals(const HeldSignals* previous);
