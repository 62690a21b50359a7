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

// lab and oklab with AVX2: the bounds of four blocks, or the distances of four points,
// an instruction, each lane by the scalar search's own operations.
[[gnu::target("avx2")]] static inline __m256d squared_sum_avx2(__m256d x, __m256d y, __m256d z) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z));
}

[[gnu::target("avx2")]] static inline double least_lane_avx2(__m256d v) {
    const __m128d half = _mm_min_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_min_sd(half, _mm_unpackhi_pd(half, half)));
}

// The least possible distances to four boxes, by their gaps: rounded as the differences
// they bound are, and rounding keeps order, so none exceeds a distance it bounds.
[[gnu::target("avx2")]] static inline __m256d box_least_avx2(const double* const* low, const double* const* high,
                                                           int first, __m256d x, __m256d y, __m256d z) {
    const __m256d zero = _mm256_setzero_pd();
    const auto gap = [&](int axis, __m256d c) __attribute__((target("avx2"))) {
        const __m256d below = _mm256_sub_pd(_mm256_load_pd(low[axis] + first), c);
        const __m256d above = _mm256_sub_pd(c, _mm256_load_pd(high[axis] + first));
        return _mm256_max_pd(_mm256_max_pd(below, zero), above);
    };
    return squared_sum_avx2(gap(0, x), gap(1, y), gap(2, z));
}

[[gnu::target("avx2")]] static inline unsigned lanes_within_avx2(__m256d values, double limit) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(values, _mm256_set1_pd(limit), _CMP_LE_OQ)));
}

// Groups of blocks first, then the blocks of each group that the best leaves in: the
// group of the least bound, its block of the least bound first.
[[gnu::target("avx2")]] static int nearest_squared_coordinates_avx2(const SearchCoordinates* s, const double* colour) {
    const __m256d x = _mm256_set1_pd(colour[0]), y = _mm256_set1_pd(colour[1]), z = _mm256_set1_pd(colour[2]);
    static_assert(block_groups == 8 && block_group == 4);
    const double* const group_low[3] = {s->group_low[0], s->group_low[1], s->group_low[2]};
    const double* const group_high[3] = {s->group_high[0], s->group_high[1], s->group_high[2]};
    const double* const box_low[3] = {s->box_low[0], s->box_low[1], s->box_low[2]};
    const double* const box_high[3] = {s->box_high[0], s->box_high[1], s->box_high[2]};
    const __m256d groups[2] = {box_least_avx2(group_low, group_high, 0, x, y, z),
                               box_least_avx2(group_low, group_high, 4, x, y, z)};
    const unsigned real_groups = (1u << ((s->blocks + block_group - 1) / block_group)) - 1;
    const auto groups_within = [&](double limit) __attribute__((target("avx2"))) {
        return (lanes_within_avx2(groups[0], limit) | lanes_within_avx2(groups[1], limit) << 4) & real_groups;
    };
    CoordinateBest best = {1e300, never_winning_index};
    const auto visit = [&](int block) __attribute__((target("avx2"))) {
        const int first = block * coordinate_block;
        __m256d distances[2];
        for (int half = 0; half < 2; ++half) {
            const int place = first + 4 * half;
            distances[half] = squared_sum_avx2(_mm256_sub_pd(_mm256_load_pd(s->first + place), x),
                                               _mm256_sub_pd(_mm256_load_pd(s->second + place), y),
                                               _mm256_sub_pd(_mm256_load_pd(s->third + place), z));
        }
        const double nearest = least_lane_avx2(_mm256_min_pd(distances[0], distances[1]));
        if (nearest > best.distance)
            return;
        // The lowest index among the block's points at that distance.
        const __m256d at = _mm256_set1_pd(nearest), none = _mm256_set1_pd(1e300);
        const __m256d indexes = _mm256_min_pd(
            _mm256_blendv_pd(none, _mm256_load_pd(s->index_value + first), _mm256_cmp_pd(distances[0], at, _CMP_EQ_OQ)),
            _mm256_blendv_pd(none, _mm256_load_pd(s->index_value + first + 4), _mm256_cmp_pd(distances[1], at, _CMP_EQ_OQ)));
        take_if_nearer(&best, nearest, static_cast<std::int32_t>(least_lane_avx2(indexes)));
    };
    // The blocks of a group that the best leaves in, but `visited`, visited.
    const auto visit_group = [&](int group, int visited) __attribute__((target("avx2"))) {
        const int first = group * block_group;
        const __m256d blocks = box_least_avx2(box_low, box_high, first, x, y, z);
        alignas(32) double least[block_group];
        _mm256_store_pd(least, blocks);
        const unsigned real = first + block_group <= s->blocks ? 0xFu : (1u << (s->blocks - first)) - 1;
        unsigned left = real & lanes_within_avx2(blocks, best.distance);
        if (visited >= first && visited < first + block_group)
            left &= ~(1u << (visited - first));
        for (; left != 0; left &= left - 1) {
            const int block = __builtin_ctz(left);
            if (!(least[block] > best.distance))
                visit(first + block);
        }
    };
    // The block the cuts put the colour in first: it is near, and its best rules out most of the rest.
    int first_block = 0;
    for (int node = 0, size = s->blocks; size > 1;) {
        const int first_part = (size + 1) / 2;
        const bool second = colour[s->split_axis[node]] > s->split_value[node];
        first_block += second ? first_part : 0;
        size = second ? size - first_part : first_part;
        node = 2 * node + 1 + second;
    }
    visit(first_block);
    const int start = first_block / block_group;
    visit_group(start, first_block);
    alignas(32) double group_least[block_groups];
    _mm256_store_pd(group_least, groups[0]);
    _mm256_store_pd(group_least + 4, groups[1]);
    for (unsigned left = groups_within(best.distance) & ~(1u << start); left != 0; left &= left - 1) {
        const int group = __builtin_ctz(left);
        if (!(group_least[group] > best.distance))
            visit_group(group, -1);
    }
    return best.index;
}

// The place of the first least of count values, where those up to the next multiple of
// 4 are no less.
[[gnu::target("avx2")]] static int least_avx2(const double* values, int count) {
    __m256d least = _mm256_loadu_pd(values);
    for (int k = 4; k < count; k += 4)
        least = _mm256_min_pd(least, _mm256_loadu_pd(values + k));
    least = _mm256_min_pd(least, _mm256_permute4x64_pd(least, 0x4E));
    least = _mm256_min_pd(least, _mm256_permute_pd(least, 0x5));
    for (int k = 0;; k += 4) {
        const int equal = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(values + k), least, _CMP_EQ_OQ));
        if (equal != 0)
            return k + __builtin_ctz(static_cast<unsigned>(equal));
    }
}

[[gnu::target("avx2")]] static int nearest_coordinates_avx2(const SearchCoordinates* s, const double* colour) {
    if (!s->ciede2000)
        return nearest_squared_coordinates_avx2(s, colour);
    // ciede2000: bounds four at a time.
    return scan_ciede2000(
        s, colour,
        [s](const Ciede2000Colour& query, double lightness_factor, int first, double* bounds)
            __attribute__((target("avx2"))) {
                for (int half = first; half < first + coordinate_block; half += 4)
                    ciede2000_quick_bounds_avx2(query, lightness_factor, s->first + half, s->second + half,
                                                s->third + half, s->chroma + half, s->unit_a + half, s->unit_b + half,
                                                bounds + (half - first));
            },
        [s](const Ciede2000Colour& query, const int* places, int count, double* least, double* most)
            __attribute__((target("avx2"))) {
            alignas(32) double planes[4][4];
            for (int k = 0; k < 4; ++k) {
                const int place = places[k < count ? k : 0];
                planes[0][k] = s->first[place];
                planes[1][k] = s->second[place];
                planes[2][k] = s->third[place];
                planes[3][k] = s->chroma[place];
            }
            ciede2000_squared_bounds_avx2(query.lab, query.chroma, planes[0], planes[1], planes[2], planes[3], least, most);
        },
        least_avx2);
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
