// Recording of the program's accesses (for tests) and the VGA_TRACE file.
#pragma once

#include <cstdint>

#include "emupc/access.h"

namespace emupc {

// True while accesses are recorded or traced: the one branch the hot paths pay.
extern constinit bool access_observed;

void note_access(AccessKind kind, std::uint16_t port, std::uint16_t value);

// Opens (creates or empties) the trace file; false when it cannot be created.
bool open_trace_file(const char* path);
// Writes out and closes the trace file, if one is open; false, with one line on
// stderr, when a write to it failed.
bool close_trace_file();

}  // namespace emupc
