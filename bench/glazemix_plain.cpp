// The builder as first written, for comparison with the real one: every mix searched
// entry by entry (the plain search path), every table entry written with its own
// fprintf. Linked with the builder's core in place of its table writer.
#include <cstdio>

#include "builder/run_sequence.h"
#include "colour/nearest_search.h"
#include "mapdata/blend_table_writer.h"

int write_blend_table_header(std::FILE* stream, std::int16_t n) {
    return std::fprintf(stream, "%hd\r\n\r\n", n) < 0 ? 0 : -1;
}

int write_blend_table(const BlendTable* table, std::FILE* stream) {
    std::fputs("\r\n\r\n", stream);
    for (std::int16_t r = 0; r < table->size; ++r)
        for (std::int16_t c = 0; c < table->size; ++c)
            std::fprintf(stream, "%hd\r\n", table->rows[r][c]);
    return std::ferror(stream) ? 0 : -1;
}

int main(int argc, char** argv) {
    use_search_path(search_plain);
    return glazemix_main(argc, argv);
}
