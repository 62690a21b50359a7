// How a run of a program on the emulated PC ends, besides its return from main.
//
// Signals. At start-up, before main, the emulated PC has the handler of every signal
// whose default action ends the process (signals/ending_signals.h, the real-time ones
// among them) put the terminal's settings back and remove a screenshot that was being
// written; the process then ends by that same signal (130 for SIGINT, 141 for SIGPIPE in
// a shell) as it would without the emulated PC. A program that must clean up on such a
// signal (remove a temporary output file) adds its own cleanup to the same handler.
// SIGXFSZ is left alone: the programs ignore it, so that a file-size limit is a failed
// write.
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
// keystroke can end): the trace written out, the cleanups of every ending signal done,
// then SIGINT's default action, as closing the window ends the run.
[[noreturn]] void end_as_ctrl_break();

}  // namespace emupc
