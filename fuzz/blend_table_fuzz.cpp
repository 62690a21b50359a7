// The blend table file reader, as the viewer's loader uses it.
#include "fuzz_input.h"
#include "mapdata/blend_table_reader.h"
#include "mapdata/map_problem.h"

// Where the entries go, so that reading them is not left out.
static volatile std::int64_t entries_read;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* stream = stream_over(data, size);
    BlendTable table;
    read_blend_table(stream, "GLAZEMIX.MAP", &table);
    std::fclose(stream);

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
    release_blend_table(&table);
    fuzz_check(table.rows == nullptr && table.size == 0, "release empties the table");
    report_quietly(report_map_problems);
    return 0;
}
