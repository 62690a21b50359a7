// The kernels for machines without the x86-64 vector instructions: plain C++ over the
// same prepared planes and keys, which the compiler may vectorise as it can.
#include "colour/color_cube_transform.h"
#include "colour/coordinate_scan.h"
#include "colour/nearest_kernels.h"
#include "colour/point_scan.h"

bool kernel_runs(SearchPath) {
    return false;
}

SearchPath widest_kernel() {
    return search_plain;
}

// The smallest key distance x 256 + index over the prepared entries: the nearest, and
// the lowest index among equals.
int nearest_in_planes(SearchPath, const SearchPlanes* planes, PaletteColor colour) {
    unsigned best = ~0u;
    for (int e = 0; e < planes->count; ++e) {
        const auto distance = static_cast<unsigned>(std::abs(planes->red[e] - colour.red) +
                                                    std::abs(planes->green[e] - colour.green) +
                                                    std::abs(planes->blue[e] - colour.blue));
        best = std::min(best, distance << 8 | planes->index[e]);
    }
    return static_cast<int>(best & 0xFF);
}

int nearest_in_points(SearchPath, const SearchPoints* points, ColourPoint colour) {
    return scan_points(points, colour, [&](int first) {
        std::uint32_t least = ~0u;
        for (int e = first; e < first + point_block; ++e) {
            const int dx = points->pairs[2 * e] - colour.x, dy = points->pairs[2 * e + 1] - colour.y;
            const int dz = points->thirds[2 * e] - colour.z;
            least = std::min(least, static_cast<std::uint32_t>(dx * dx + dy * dy + dz * dz) << 8 | points->index_keys[e]);
        }
        return least;
    });
}

int nearest_in_coordinates(SearchPath, const SearchCoordinates* coordinates, const double* colour) {
    return scan_coordinates(coordinates, colour);
}

void build_color_cube(const Palette* palette, const std::uint8_t* entries, int count, SearchPath,
                      std::uint8_t* cube, std::uint16_t* keys) {
    transform_color_cube(palette, entries, count, cube, keys);
}
