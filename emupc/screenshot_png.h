#pragma once

#include <cstdint>

namespace emupc {

// Writes width x height pixels of 8-bit RGB, rows from the top; false on failure.
bool write_png_rgb(const char* path, const std::uint8_t* rgb, int width, int height);

}  // namespace emupc
