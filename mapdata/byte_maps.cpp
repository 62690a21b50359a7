/*
 * Widens byte maps into separately allocated rows of 16-bit entries, the form ShadeMapSet and
 * BlendTable own. Both public functions empty their target first and fill it only once the shared
 * helper has built every row, so a failed allocation leaves no half-filled set or table. The rows
 * fit release_shade_maps and release_blend_table, which free them one by one.
 */
#include "mapdata/byte_maps.h"

#include <cstdlib>

#include "mapdata/map_problem.h"

// `count` rows of 256 entries, row r from bytes r x 256 on; nullptr when memory runs out,
// with nothing kept.
static std::int16_t** rows_of_bytes(const std::uint8_t* bytes, std::size_t count) {
    auto** rows = static_cast<std::int16_t**>(std::calloc(count, sizeof(std::int16_t*)));
    if (rows == nullptr)
        return nullptr;
    for (std::size_t r = 0; r < count; ++r) {
        rows[r] = static_cast<std::int16_t*>(std::malloc(palette_entries * sizeof(std::int16_t)));
        if (rows[r] == nullptr) {
            // Rows 0 to r - 1 exist here: a failure at r = 3 frees rows 0, 1 and 2, then the row
            // table.
            for (std::size_t kept = 0; kept < r; ++kept)
                std::free(rows[kept]);
            std::free(rows);
            return nullptr;
        }
        for (std::size_t c = 0; c < byte_map_size; ++c)
            rows[r][c] = bytes[r * byte_map_size + c];
    }
    return rows;
}

bool take_byte_maps(const std::uint8_t* bytes, std::size_t count, const char* file_name, ShadeMapSet* set) {
    set->maps = nullptr;
    set->map_count = 0;
    // calloc may return null for a count of 0, which would pass for memory running out.
    if (count == 0)
        return true;
    std::int16_t** maps = rows_of_bytes(bytes, count);
    if (maps == nullptr) {
        note_map_problem(file_name, "not enough memory for %zu maps; none loaded.", count);
        return false;
    }
    set->maps = maps;
    set->map_count = static_cast<std::int16_t>(count);
    return true;
}

bool take_byte_blend_table(const std::uint8_t* bytes, const char* file_name, BlendTable* table) {
    *table = BlendTable{nullptr, 0};
    std::int16_t** rows = rows_of_bytes(bytes, largest_table);
    if (rows == nullptr) {
        note_map_problem(file_name, "not enough memory for the blend table; none loaded.");
        return false;
    }
    *table = BlendTable{rows, largest_table};
    return true;
}
