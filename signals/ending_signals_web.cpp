// The ending signals in a web page, where no signal comes from outside the program and
// none ends a process: the cleanups are kept and run when the program ends itself as a
// signal would, and such an end is the status a shell shows for the signal.
#include "signals/ending_signals.h"

#include <unistd.h>

#include <cstdlib>

namespace {

constexpr int most_cleanups = 4;
constinit EndingCleanup cleanups[most_cleanups]{};
constinit int cleanup_count = 0;

}  // namespace

void add_ending_cleanup(EndingCleanup cleanup) {
    if (cleanup_count == most_cleanups)
        std::abort();  // a mistake of the program's, found by its first run
    cleanups[cleanup_count++] = cleanup;
}

void run_ending_cleanups() {
    for (int i = 0; i < cleanup_count; ++i)
        cleanups[i]();
}

void end_by_signal(int number) { _exit(128 + number); }

// No signal comes to hold off.
void hold_all_signals(HeldSignals*) {}
void release_signals(const HeldSignals*) {}
