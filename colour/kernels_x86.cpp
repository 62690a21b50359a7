// The x86-64 vector kernels of the nearest-colour search. Distances are bytes (at most
// 3 x 63 = 189), computed 16 or 32 entries at once; each is paired with its entry's
// index in a 16-bit lane as distance x 256 + index, so one unsigned minimum over all
// lanes gives the smallest distance and, among equals, the lowest index: the result of
// the plain search, with no order of visits to keep. SSE2 is in every x86-64 CPU; the
// AVX2 kernels carry their own target and run only where the CPU has AVX2.
#include <immintrin.h>

#include <algorithm>
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

#include "colour/color_cube_transform.h"
#include "colour/coordinate_scan.h"
#include "colour/nearest_kernels.h"
#include "colour/point_scan.h"

// The C library has asked the CPU already, at start-up, and says whether the system
// lets AVX2 be used. Asking again (CPUID) would cost a virtual machine several
// microseconds a question, and the compiler's own check asks a dozen of them.
static bool cpu_has_avx2() {
#if __has_include(<sys/platform/x86.h>)
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#endif
}

bool kernel_runs(SearchPath path) {
    return path == search_sse2 || (path == search_avx2 && cpu_has_avx2());
}

SearchPath widest_kernel() {
    return cpu_has_avx2() ? search_avx2 : search_sse2;
}

// |a - b| for unsigned bytes: one of the two saturating differences is 0.
static inline __m128i byte_distance_sse2(__m128i a, __m128i b) {
    return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

// SSE2 has no unsigned 16-bit minimum: a - (a - b, saturated at 0) is one.
static inline __m128i min_epu16_sse2(__m128i a, __m128i b) {
    return _mm_sub_epi16(a, _mm_subs_epu16(a, b));
}

static int nearest_sse2(const SearchPlanes* planes, PaletteColor colour) {
    const __m128i red = _mm_set1_epi8(static_cast<char>(colour.red));
    const __m128i green = _mm_set1_epi8(static_cast<char>(colour.green));
    const __m128i blue = _mm_set1_epi8(static_cast<char>(colour.blue));
    __m128i best = _mm_set1_epi16(-1);
    for (int first = 0; first < planes->count; first += 16) {
        const __m128i distance = _mm_adds_epu8(
            _mm_adds_epu8(
                byte_distance_sse2(_mm_load_si128(reinterpret_cast<const __m128i*>(planes->red + first)), red),
                byte_distance_sse2(_mm_load_si128(reinterpret_cast<const __m128i*>(planes->green + first)), green)),
            byte_distance_sse2(_mm_load_si128(reinterpret_cast<const __m128i*>(planes->blue + first)), blue));
        const __m128i index = _mm_load_si128(reinterpret_cast<const __m128i*>(planes->index + first));
        best = min_epu16_sse2(best, min_epu16_sse2(_mm_unpacklo_epi8(index, distance),
                                                   _mm_unpackhi_epi8(index, distance)));
    }
    best = min_epu16_sse2(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
    best = min_epu16_sse2(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
    best = min_epu16_sse2(best, _mm_srli_epi32(best, 16));
    return _mm_cvtsi128_si32(best) & 0xFF;
}

[[gnu::target("avx2")]] static inline __m256i byte_distance_avx2(__m256i a, __m256i b) {
    return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

[[gnu::target("avx2")]] static int nearest_avx2(const SearchPlanes* planes, PaletteColor colour) {
    const __m256i red = _mm256_set1_epi8(static_cast<char>(colour.red));
    const __m256i green = _mm256_set1_epi8(static_cast<char>(colour.green));
    const __m256i blue = _mm256_set1_epi8(static_cast<char>(colour.blue));
    __m256i best = _mm256_set1_epi16(-1);
    // Places past count are padded up to 256, so whole steps of 32 stay inside.
    for (int first = 0; first < planes->count; first += 32) {
        const __m256i distance = _mm256_adds_epu8(
            _mm256_adds_epu8(
                byte_distance_avx2(_mm256_load_si256(reinterpret_cast<const __m256i*>(planes->red + first)), red),
                byte_distance_avx2(_mm256_load_si256(reinterpret_cast<const __m256i*>(planes->green + first)), green)),
            byte_distance_avx2(_mm256_load_si256(reinterpret_cast<const __m256i*>(planes->blue + first)), blue));
        const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(planes->index + first));
        // The unpacks work within each 128-bit half, but an index and its distance
        // stay together, and the minimum takes no notice of lane order.
        best = _mm256_min_epu16(best, _mm256_min_epu16(_mm256_unpacklo_epi8(index, distance),
                                                       _mm256_unpackhi_epi8(index, distance)));
    }
    const __m128i halves = _mm_min_epu16(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
    return _mm_cvtsi128_si32(_mm_minpos_epu16(halves)) & 0xFF;
}

int nearest_in_planes(SearchPath kernel, const SearchPlanes* planes, PaletteColor colour) {
    return kernel == search_avx2 ? nearest_avx2(planes, colour) : nearest_sse2(planes, colour);
}

// The keys of four or eight points at once: (dx, dy) and (dz, 0) pairs of 16-bit
// differences, each pair multiplied and added into one 32-bit sum of squares, shifted
// and ORed with the index keys.
static inline __m128i point_keys_sse2(const SearchPoints* points, int first, __m128i pair, __m128i third) {
    const __m128i d_pair = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(points->pairs + 2 * first)), pair);
    const __m128i d_third = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(points->thirds + 2 * first)), third);
    const __m128i distance = _mm_add_epi32(_mm_madd_epi16(d_pair, d_pair), _mm_madd_epi16(d_third, d_third));
    return _mm_or_si128(_mm_slli_epi32(distance, 8), _mm_load_si128(reinterpret_cast<const __m128i*>(points->index_keys + first)));
}

static int nearest_points_sse2(const SearchPoints* points, ColourPoint colour) {
    const __m128i pair = _mm_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(colour.y) << 16 |
                                                         static_cast<std::uint16_t>(colour.x)));
    const __m128i third = _mm_set1_epi32(static_cast<std::uint16_t>(colour.z));
    return scan_points(points, colour, [&](int first) {
        alignas(16) std::uint32_t keys[point_block];
        for (int quarter = 0; quarter < point_block; quarter += 4)
            _mm_store_si128(reinterpret_cast<__m128i*>(keys + quarter), point_keys_sse2(points, first + quarter, pair, third));
        // SSE2 has no unsigned 32-bit minimum; scalar ones cost little more.
        return *std::min_element(keys, keys + point_block);
    });
}

[[gnu::target("avx2")]] static inline __m256i point_keys_avx2(const SearchPoints* points, int first, __m256i pair, __m256i third) {
    const __m256i d_pair = _mm256_sub_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(points->pairs + 2 * first)), pair);
    const __m256i d_third = _mm256_sub_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(points->thirds + 2 * first)), third);
    const __m256i distance = _mm256_add_epi32(_mm256_madd_epi16(d_pair, d_pair), _mm256_madd_epi16(d_third, d_third));
    return _mm256_or_si256(_mm256_slli_epi32(distance, 8),
                           _mm256_load_si256(reinterpret_cast<const __m256i*>(points->index_keys + first)));
}

[[gnu::target("avx2")]] static int nearest_points_avx2(const SearchPoints* points, ColourPoint colour) {
    const __m256i pair = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(colour.y) << 16 |
                                                            static_cast<std::uint16_t>(colour.x)));
    const __m256i third = _mm256_set1_epi32(static_cast<std::uint16_t>(colour.z));
    return scan_points(points, colour, [&](int first) __attribute__((target("avx2"))) {
        __m256i keys = point_keys_avx2(points, first, pair, third);
        for (int eighth = 8; eighth < point_block; eighth += 8)
            keys = _mm256_min_epu32(keys, point_keys_avx2(points, first + eighth, pair, third));
        __m128i least = _mm_min_epu32(_mm256_castsi256_si128(keys), _mm256_extracti128_si256(keys, 1));
        least = _mm_min_epu32(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
        least = _mm_min_epu32(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(least));
    });
}

int nearest_in_points(SearchPath kernel, const SearchPoints* points, ColourPoint colour) {
    return kernel == search_avx2 ? nearest_points_avx2(points, colour) : nearest_points_sse2(points, colour);
}

// The coordinates' distances, each computed as the plain search computes it, eight
// to a block; AVX2 takes four of them an instruction where the compiler can.
[[gnu::target("avx2")]] static int nearest_coordinates_avx2(const SearchCoordinates* coordinates, const double* colour) {
    return scan_coordinates(coordinates, colour);
}

int nearest_in_coordinates(SearchPath kernel, const SearchCoordinates* coordinates, const double* colour) {
    return kernel == search_avx2 ? nearest_coordinates_avx2(coordinates, colour) : scan_coordinates(coordinates, colour);
}

// The transform's loops vectorise: sixteen keys an instruction with AVX2.
[[gnu::target("avx2")]] static void transform_color_cube_avx2(const Palette* palette, const std::uint8_t* entries, int count,
                                                              std::uint8_t* cube, std::uint16_t* keys) {
    transform_color_cube(palette, entries, count, cube, keys);
}

void build_color_cube(const Palette* palette, const std::uint8_t* entries, int count, SearchPath kernel,
                      std::uint8_t* cube, std::uint16_t* keys) {
    if (kernel == search_avx2)
        transform_color_cube_avx2(palette, entries, count, cube, keys);
    else
        transform_color_cube(palette, entries, count, cube, keys);
}
