// What the vector searches share inside the search module: the prepared palette laid
// out for vector loads, and the x86-64 kernels.
#pragma once

#include <cstdint>

#include "display/display.h"

// The searched entries one component to a plane, so that one load fetches the same
// component of 16 or 32 neighbouring entries. Places from `count` to 255 hold 255 in
// every plane: at least 192 away from any 6-bit colour in each component, their
// distance saturates at 255 and never beats a real entry's (at most 3 x 63 = 189).
struct SearchPlanes {
    alignas(32) std::uint8_t red[256];
    alignas(32) std::uint8_t green[256];
    alignas(32) std::uint8_t blue[256];
    alignas(32) std::uint8_t index[256];  // 0, 1, ..., 255: an entry's own number
    std::int16_t count;                   // entries searched, 1 to 256
};

#if defined(__x86_64__)
// -1 when the CPU (and the operating system's register saving) runs the kernels.
int cpu_runs_avx2();

// Nearest prepared entry to a colour whose components are all 0-63, where every
// prepared entry's components are too. Same result as the plain search.
int nearest_sse2(const SearchPlanes* planes, PaletteColor colour);
int nearest_avx2(const SearchPlanes* planes, PaletteColor colour);
#endif
