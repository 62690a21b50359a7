/*
 * Reads a table's size and then its entries, row after row, from a stream of numbers. A bad size
 * leaves the table empty, while a missing entry leaves the rest zero; either way a problem is
 * noted under the file's name and the function simply returns. Rows are allocated one by one and
 * stay with the table for its owner to free.
 */
#include "mapdata/blend_table_reader.h"

#include <cstdlib>

#include "mapdata/map_problem.h"
#include "mapdata/number_reader.h"

// What *table held is overwritten without being freed, so it should own no rows on entry.
void read_blend_table(std::FILE* stream, const char* file_name, BlendTable* table) {
    *table = BlendTable{nullptr, 0};
    std::int64_t size = 0;
    bool too_large = false;
    const NumberRead size_read = read_number(stream, &size, &too_large);
    if (size_read == NumberRead::none) {
        note_map_problem(file_name, "no table size at the start; no blend table loaded.");
        return;
    }
    if (size_read == NumberRead::too_long) {
        note_map_problem(file_name, "the table size has more than %d digits; no blend table loaded.", longest_number);
        return;
    }
    if (too_large) {
        note_map_problem(file_name, "the table size is too large (beyond 64 bits); no blend table loaded.");
        return;
    }
    // Tested before the size is narrowed to 16 bits and used for allocation.
    if (size < 0 || size > largest_table) {
        note_map_problem(file_name, "the table size %lld is outside 0 to 256; no blend table loaded.",
                         static_cast<long long>(size));
        return;
    }

    const auto n = static_cast<std::int16_t>(size);
    // Zeroed, so that entries the file does not supply (a stopped build) read as 0.
    auto** rows = static_cast<std::int16_t**>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int16_t*)));
    // calloc may return null for a size of 0, which is a valid empty table and no failure.
    if (n > 0 && rows == nullptr) {
        note_map_problem(file_name, "not enough memory for the table; none loaded.");
        return;
    }
    table->rows = rows;
    bool complete = true;
    for (std::int16_t r = 0; r < n; ++r) {
        auto* row = static_cast<std::int16_t*>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int16_t)));
        if (row == nullptr) {
            note_map_problem(file_name, "not enough memory for row %d; rows from it on not loaded.", r);
            break;
        }
        rows[r] = row;
        // Grows only once the row is in place, so every row below `size` can be read: if row 2
        // cannot be allocated, size stays 2.
        table->size = static_cast<std::int16_t>(r + 1);
        for (std::int16_t c = 0; c < n && complete; ++c) {
            std::int64_t entry = 0;
            const NumberRead entry_read = read_number(stream, &entry);
            if (entry_read == NumberRead::number) {
                row[c] = static_cast<std::int16_t>(entry);
            } else {
                // Digits that go on leave the stream among them: the entries end there too.
                if (entry_read == NumberRead::too_long)
                    note_map_problem(file_name, "entry [%d][%d] has more than %d digits; it and those after it read as 0.",
                                     r, c, longest_number);
                else
                    note_map_problem(file_name, "entry [%d][%d] and those after it are missing; they read as 0.", r, c);
                // Ends the reading but not the outer loop: later rows are still allocated, zeroed,
                // and the problem is noted once.
                complete = false;
            }
        }
    }
}
