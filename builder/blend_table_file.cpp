#include "builder/blend_table_file.h"

#include <array>
#include <cstring>

#include "builder/build_problem.h"
#include "builder/build_scratch.h"

// CR LF is written out, so the file is the same whatever the C library does with "\n".
void write_blend_table_header(std::FILE* stream, std::int16_t n) {
    if (std::fprintf(stream, "%hd\r\n\r\n", n) < 0)
        note_write_problem();
}

// One entry's line, "%hd\r\n" of its value; `text` has room to be copied as a whole.
struct EntryLine {
    char text[8];
    std::uint8_t length;
};

constexpr int palette_entries = 256;

// The lines of 0 to 255, every entry a complete table holds, formatted once at compile time.
static constexpr std::array<EntryLine, palette_entries> index_lines = [] {
    std::array<EntryLine, palette_entries> lines{};
    for (int value = 0; value < palette_entries; ++value) {
        EntryLine& line = lines[value];
        int length = 0;
        if (value >= 100)
            line.text[length++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            line.text[length++] = static_cast<char>('0' + value / 10 % 10);
        line.text[length++] = static_cast<char>('0' + value % 10);
        line.text[length++] = '\r';
        line.text[length++] = '\n';
        line.length = static_cast<std::uint8_t>(length);
    }
    return lines;
}();

// The whole body goes out in one write, formatted first into the build's scratch memory,
// whose colour cube is done with by now.
void write_blend_table(const BlendTable* table, std::FILE* stream) {
    if (table->size > largest_table) {
        note_build_problem(ProblemFile::output, "write", "a table of %d rows is more than 256", table->size);
        return;
    }
    const auto n = static_cast<std::size_t>(table->size > 0 ? table->size : 0);
    char* const body = build_scratch.table_text;
    char* end = body;
    std::memcpy(end, "\r\n\r\n", 4);
    end += 4;
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            const std::int16_t entry = table->rows[r][c];
            if (entry >= 0 && entry < palette_entries) {
                // A whole line's room at a time: table_text_room keeps longest_entry_line
                // for every entry, so the copy stays inside even past a short line.
                const EntryLine& line = index_lines[static_cast<std::size_t>(entry)];
                std::memcpy(end, line.text, sizeof line.text);
                end += line.length;
            } else {
                end += std::snprintf(end, longest_entry_line + 1, "%hd\r\n", entry);
            }
        }
    }
    const auto length = static_cast<std::size_t>(end - body);
    if (std::fwrite(body, 1, length, stream) != length)
        note_write_problem();
}
