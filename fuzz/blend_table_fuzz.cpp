// The blend table file reader, through the stream entry load_blend_table uses.
#include "fuzz_input.h"
#include "mapdata/map_data.h"
#include "mapdata/map_problem.h"

// Where the entries go, so that reading them is not left out.
static volatile std::int64_t entries_read;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* stream = stream_over(data, size);
    read_blend_table(stream);
    std::fclose(stream);

    const BlendTable& table = loaded_blend_table;
    fuzz_check(table.size >= 0 && table.size <= 256, "the size lies in 0 to 256");
    fuzz_check(table.size == 0 || table.rows != nullptr, "a table of rows has its row table");
    std::int64_t sum = 0;
    for (int r = 0; r < table.size; ++r) {
        fuzz_check(table.rows[r] != nullptr, "every row is there");
        // Every entry is read, so that one left uninitialised or out of its row shows.
        for (int c = 0; c < table.size; ++c)
            sum += table.rows[r][c];
    }
    entries_read = sum;
    release_map_data();
    fuzz_check(loaded_blend_table.rows == nullptr && loaded_blend_table.size == 0, "release empties the table");
    report_quietly(report_map_problems);
    return 0;
}
