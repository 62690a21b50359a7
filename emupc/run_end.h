// How a run of a program on the emulated PC ends, besides its return from main.
//
// Signals. At start-up, before main, the emulated PC installs one handler for every
// signal whose default action ends the process: SIGHUP, SIGINT, SIGQUIT, SIGILL,
// SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,
// SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR and SIGSYS. A signal
// the process was started with ignored (nohup, a background job) stays ignored. The
// handler puts the terminal's settings back and removes a screenshot that was being
// written, then resets the signal to its default action, unblocks it and raises it
// again, so the process ends by that same signal (130 for SIGINT, 141 for SIGPIPE in
// a shell) as it would without the emulated PC. A handler that was there before
// start-up (a sanitizer's) is called instead of the default action. SIGXFSZ is left
// alone: the programs ignore it, so that a file-size limit is a failed write.
//
// A program that must clean up on such a signal (remove a temporary output file)
// installs its own handler for it after start-up. That handler cleans up, reinstalls
// the handler it found (the old action sigaction gave it: the emulated PC's) and
// raises the signal again; the emulated PC's handler then runs, at once or when the
// program's handler returns, and ends the process by the signal.
//
// Exit status. A failed write of the emulated PC's own files, the VGA_TRACE file or
// the VGA_SCREENSHOT picture, is reported in one line on standard error and makes
// the exit status 1, whatever main returned: the first exit handler registered at
// start-up, so the last to run, closes the trace file and, after a failure, flushes
// every stdio stream and ends the process with _exit(1). A run ended by a signal
// ends by the signal.
#pragma once

namespace emupc {

// At start-up, before any other exit handler is registered.
void install_run_end();

// A write of the emulated PC's own files failed (its line is already on stderr):
// the exit status becomes 1.
void note_own_write_failure();

// The file that a signal's handler removes while a screenshot is being written to
// it; nullptr when none is. The path must stay valid until it is cleared.
void set_file_to_remove_on_signal(const char* path);

// Ctrl-Break from the emulated PC itself (the keyboard's end of a run that no
// keystroke can end): the trace written out, then SIGINT's default action, as
// closing the window ends the run.
[[noreturn]] void end_as_ctrl_break();

}  // namespace emupc
