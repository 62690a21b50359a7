// The program's own files beside the emulated PC's (the VGA_TRACE file, the
// VGA_SCREENSHOT picture), which must never be one of them.
#pragma once

#include <string>

namespace emupc {

// `name` with the symbolic links it is followed to the name that is no link (or leads
// nowhere yet), and its directory made absolute where it exists: two names of one file,
// or of one file still to be made, give the same.
std::string name_with_links_followed(const char* name);

}  // namespace emupc
