// Ending signals, the exit status after a failed write of the emulated PC's own
// files, and Ctrl-Break from the emulated PC itself (see run_end.h).
#include "emupc/run_end.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "emupc/access_trace.h"
#include "emupc/machine.h"
#include "signals/ending_signals.h"

namespace emupc {

namespace {

constinit std::atomic<const char*> file_to_remove{nullptr};
constinit bool own_write_failed = false;

// Async-signal-safe.
void clean_up_for_the_end() {
    restore_terminal();
    if (const char* path = file_to_remove.load()) unlink(path);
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
    add_ending_cleanup(clean_up_for_the_end);
}

void note_own_write_failure() { own_write_failed = true; }

void set_file_to_remove_on_signal(const char* path) { file_to_remove.store(path); }

void end_as_ctrl_break() {
    screen_at_end();
    close_trace_file();
    run_ending_cleanups();
    end_by_signal(SIGINT);
}

}  // namespace emupc
