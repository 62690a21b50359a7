// Recording of the program's accesses (for tests) and the VGA_TRACE file.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "emupc/access.h"

namespace emupc {

// True while accesses are recorded or traced: the one branch the hot paths pay.
extern constinit bool access_observed;

void note_access(AccessKind kind, std::uint16_t port, std::uint16_t value);

// Opens the trace file, creating it when it is not there; false when it cannot be
// created. It is emptied only when the trace begins: at the first access, or when it is
// closed before any.
bool open_trace_file(const char* path);
// Whether the open trace file is `file`, and the name it was opened by.
bool trace_file_is(const struct stat* file);
const char* trace_file_name();
// Before the trace has begun: closes the trace file as it was, untouched, and removes it
// when the opening made it.
void abandon_trace_file();
// Writes out and closes the trace file, if one is open; false, with one line on
// stderr, when a write to it failed.
bool close_trace_file();

}  // namespace emupc
