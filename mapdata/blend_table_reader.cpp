// Reads the blend table file the builder writes, under the name the viewer knows it by.
#include <cstdio>
#include <cstdlib>

#include "mapdata/map_data.h"
#include "mapdata/map_problem.h"
#include "mapdata/number_reader.h"

BlendTable loaded_blend_table;

static const char blend_table_file_name[] = "GLAZEMIX.MAP";
constexpr std::int64_t largest_table = 256;

int load_blend_table() {
    loaded_blend_table = BlendTable{nullptr, 0};
    std::FILE* file = std::fopen(blend_table_file_name, "r");
    if (file == nullptr)
        return 0;
    read_blend_table(file);
    std::fclose(file);
    return -1;
}

void read_blend_table(std::FILE* file) {
    loaded_blend_table = BlendTable{nullptr, 0};
    std::int64_t size = 0;
    if (!read_number(file, &size)) {
        note_map_problem(blend_table_file_name, "no table size at the start; no blend table loaded.");
        return;
    }
    if (size < 0 || size > largest_table) {
        note_map_problem(blend_table_file_name,
                         "the table size %lld is outside 0 to 256; no blend table loaded.",
                         static_cast<long long>(size));
        return;
    }

    const auto n = static_cast<std::int16_t>(size);
    // Zeroed, so that entries the file does not supply (a stopped build) read as 0.
    auto** rows = static_cast<std::int16_t**>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int16_t*)));
    if (n > 0 && rows == nullptr) {
        note_map_problem(blend_table_file_name, "not enough memory for the table; none loaded.");
        return;
    }
    loaded_blend_table.rows = rows;
    bool complete = true;
    for (std::int16_t r = 0; r < n; ++r) {
        auto* row = static_cast<std::int16_t*>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int16_t)));
        if (row == nullptr) {
            note_map_problem(blend_table_file_name, "not enough memory for row %d; rows from it on not loaded.", r);
            break;
        }
        rows[r] = row;
        loaded_blend_table.size = static_cast<std::int16_t>(r + 1);
        for (std::int16_t c = 0; c < n && complete; ++c) {
            std::int64_t entry = 0;
            if (read_number(file, &entry)) {
                row[c] = static_cast<std::int16_t>(entry);
            } else {
                note_map_problem(blend_table_file_name,
                                 "entry [%d][%d] and those after it are missing; they read as 0.", r, c);
                complete = false;
            }
        }
    }
}
