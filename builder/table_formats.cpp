/*
 * Packs the table's entries into bytes without gaps and sends them out raw, as a WAD lump or as a
 * C header. Each writer takes the scratch memory, fills it through table_bytes and passes it on,
 * so the bytes must stay untouched until the write returns.
 */
#include "builder/table_formats.h"

#include <string>

#include "cheader/c_header.h"
#include "mapdata/scratch_memory.h"
#include "wad/wad_file.h"

// A short count is a failure; a length of 0 succeeds.
static bool write_all(std::FILE* stream, const void* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, stream) == length;
}

// Rows follow each other at the table's own size: with size 3, entry [1][2] lands at byte 5. A
// size of 0 or less stores nothing.
void table_bytes(const BlendTable* table, std::uint8_t* bytes) {
    const auto n = static_cast<std::size_t>(table->size > 0 ? table->size : 0);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            bytes[r * n + c] = static_cast<std::uint8_t>(table->rows[r][c]);
}

// The writers fill the scratch memory without checking its length, so the largest table has to
// fit.
static_assert(largest_table * largest_table <= scratch_size);

bool write_raw_table(const BlendTable* table, std::FILE* stream) {
    auto* const bytes = static_cast<std::uint8_t*>(take_scratch(nullptr));
    table_bytes(table, bytes);
    const auto n = static_cast<std::size_t>(table->size > 0 ? table->size : 0);
    return write_all(stream, bytes, n * n);
}

// The lump's length follows the table's size: 256 gives 65536 bytes.
bool write_wad_table(const BlendTable* table, const char* lump_name, std::FILE* stream) {
    auto* const bytes = static_cast<std::uint8_t*>(take_scratch(nullptr));
    table_bytes(table, bytes);
    const auto n = static_cast<std::size_t>(table->size > 0 ? table->size : 0);
    const WadLumpToWrite lump{lump_name, bytes, n * n};
    return write_wad(stream, &lump, 1);
}

bool write_c_table(const BlendTable* table, const Palette* palette, const char* array_name, const char* palette_name,
                   const char* options, std::FILE* stream) {
    auto* const bytes = static_cast<std::uint8_t*>(take_scratch(nullptr));
    table_bytes(table, bytes);
    const int n = table->size;
    // Room for palette_entries colours, so the table's size must not exceed that.
    std::uint8_t colours[palette_entries][3];
    for (int i = 0; i < n; ++i) {
        colours[i][0] = palette->colors[i].red;
        colours[i][1] = palette->colors[i].green;
        colours[i][2] = palette->colors[i].blue;
    }
    // Kept in a named string because the header holds only a pointer to its text.
    const std::string summary = "Blend table of " + std::to_string(n) + " colours";
    const CHeader header = {"glazemix", array_name, summary.c_str(), palette_name, options,
                            "Entry [r][c] is the palette index nearest to the blend of colours r and c.",
                            bytes, n, n, &colours[0][0], n};
    return write_c_header(stream, &header);
}
