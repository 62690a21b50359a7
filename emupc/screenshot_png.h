// The screenshot file.
#pragma once

#include <cstdint>
#include <string>

namespace emupc {

// Writes width x height pixels of 8-bit RGB, rows from the top, as a PNG file. A
// regular file (or a new one) is replaced only by a finished picture: the PNG goes
// to a new file beside it, renamed over it once complete (a replaced file keeps its
// permission bits); anything else (/dev/stdout, a FIFO) is written directly. False,
// with the reason in *why, when the picture could not be written; no partial file
// is then left.
bool write_png_file(const char* path, const std::uint8_t* rgb, int width, int height, std::string* why);

}  // namespace emupc
