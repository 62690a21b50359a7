// The search module's kernels, over the prepared palette as search_layouts.h lays it out
// for vector loads. One of two twin files defines them, chosen when the library is
// built: kernels_x86.cpp (SSE2 and AVX2, picked at run time by what the CPU offers) or
// kernels_portable.cpp (plain C++ for every other machine).
#pragma once

#include <cstdint>

#include "colour/colour_space.h"
#include "colour/nearest_search.h"
#include "colour/search_layouts.h"
#include "mapdata/map_types.h"

// Whether this machine runs the kernel of `path` (search_sse2, search_avx2).
bool kernel_runs(SearchPath path);
// The widest kernel this machine runs: the one search_cube uses for single searches.
SearchPath widest_kernel();

// Nearest prepared entry to a colour whose components are all 0-63, where every
// prepared entry's components are too, by `kernel` (one that kernel_runs); the same
// result as the plain search.
int nearest_in_planes(SearchPath kernel, const SearchPlanes* planes, PaletteColor colour);
// The prepared point whose key is smallest, by `kernel`; the same result as the plain
// search over the points.
int nearest_in_points(SearchPath kernel, const SearchPoints* points, ColourPoint colour);
// The prepared coordinates nearest to `colour` (three coordinates as the metric takes
// them), by `kernel`; the same result as the plain search over them.
int nearest_in_coordinates(SearchPath kernel, const SearchCoordinates* coordinates, const double* colour);
