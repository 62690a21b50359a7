#include "builder/blend_table_file.h"

// CR LF is written out, so the file is the same whatever the C library does with "\n".
void write_blend_table_header(std::FILE* stream, std::int16_t n) {
    std::fprintf(stream, "%hd\r\n\r\n", n);
}

void write_blend_table(const BlendTable* table, std::FILE* stream) {
    std::fputs("\r\n\r\n", stream);
    for (std::int16_t r = 0; r < table->size; ++r)
        for (std::int16_t c = 0; c < table->size; ++c)
            std::fprintf(stream, "%hd\r\n", table->rows[r][c]);
}
