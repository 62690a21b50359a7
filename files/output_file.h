// An output file that is replaced only by a finished one, as a lock file replaces what
// it locks. open_output_file makes a new file beside the output (in the directory of a
// symbolic link's target) and hands it out to be written; commit_output_file puts it in
// the output's place by a rename, so that the output is at every moment either the old
// file, whole, or the new one, and two programs writing one output at once leave the
// whole file of one of them. Until then the output stays as it was, byte for byte:
// discard_output_file, a failed commit and every signal that ends the process remove
// the new file instead. The new file is named OUTPUT.<process>.tmp, its own name cut
// short where that would be longer than the directory takes.
//
// The replaced file keeps its permission bits, owner, group and every extended attribute
// (its access control list among them), as `cp --preserve=all` keeps them; one that
// cannot be kept leaves the new file to its owner alone, and output_file_notice says so.
// The link a name held to other names of the same file (a hard link) is not kept: the new
// file is one of its own. Two kinds of output are written where they are:
// - one that is not a regular file (/dev/null, a FIFO, a terminal), or that is the
//   program's own standard output or error (/dev/stdout) whatever it is, as it always was;
// - a regular file in a directory that takes no new file at all, or that cannot be
//   replaced without changing its owner or group. What is written to it is gathered in
//   memory and written over it from its start only when it is committed, then the file
//   is cut where the text ends: a discard leaves it untouched. Runs that commit one such
//   file at once take turns (a lock on it). A write that fails there, or a signal that
//   ends the process while it writes, cuts the file where the writing stopped, and
//   output_left_incomplete tells.
//
// One output at a time. Every signal that ends the process cleans up first
// (signals/ending_signals.h, from the first open), and the process ends by that signal.
// SIGXFSZ is ignored from the first open on: a file-size limit is a failed write, the
// error of the write that met it.
#pragma once

#include <cstdio>

// Opens the output `name` for writing, to be committed or discarded. nullptr when it
// cannot be written, errno telling why: a path that is a directory, an existing file we
// may not write, a directory that takes no new file.
std::FILE* open_output_file(const char* name);

// Flushes and closes the open output and puts what was written in its place. True when
// done; false when a write, the flush, the close or the rename failed, errno telling why
// (a write that failed earlier shows here too); the output then stays as it was.
bool commit_output_file();

// Closes the open output and removes what was written, leaving the output as it was.
void discard_output_file();

// After a commit that failed: true when the output, written where it is, now holds the
// start of the new text, cut where the write stopped, instead of the old file.
bool output_left_incomplete();

// After a commit that replaced the output: what the user should hear of the new file (an
// extended attribute that could not be kept, and that the file is now its owner's alone),
// a phrase without a full stop; "" when there is nothing to tell.
const char* output_file_notice();

// Tells on standard error what the user should hear of writing the output `name`, after
// its commit or discard: "<program>: <name>: couldn't write: <reason>." when it was not
// written (`error` the errno that says why, 0 when none does), with "; <name> is now
// incomplete" where that is so; else the notice of the new file, if any.
void tell_output_outcome(const char* program, const char* name, bool written, int error);

// True when `name` names the regular file that `stream` reads (the same file through
// another name, a symbolic or a hard link).
bool names_file_of_stream(const char* name, std::FILE* stream);

// True when `name` names the file, pipe or terminal that `descriptor` is open on: for
// standard output, /dev/stdout, /proc/self/fd/1, or the file it was sent to by its name.
bool names_file_of_descriptor(const char* name, int descriptor);
