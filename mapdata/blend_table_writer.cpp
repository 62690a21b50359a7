#include "mapdata/blend_table_writer.h"

#include <array>
#include <cstring>

#include "mapdata/scratch_memory.h"

// CR LF is written out, so the file is the same whatever the C library does with "\n".
int write_blend_table_header(std::FILE* stream, std::int16_t n) {
    return std::fprintf(stream, "%hd\r\n\r\n", n) < 0 ? 0 : -1;
}

// One entry's line, "%hd\r\n" of its value; `text` has room to be copied as a whole.
struct EntryLine {
    char text[8];
    std::uint8_t length;
};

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

// The longest line an entry can have: "-32768\r\n".
constexpr std::size_t longest_entry_line = sizeof "-32768\r\n" - 1;

static bool write_all(std::FILE* stream, const char* text, std::size_t length) {
    return std::fwrite(text, 1, length, stream) == length;
}

// The body is formatted into the scratch memory, whose pages the table's search touched
// already, and written a scratch memory at a time: one write for a table of indexes of
// 256 colours.
int write_blend_table(const BlendTable* table, std::FILE* stream) {
    char* const text = static_cast<char*>(take_scratch(nullptr));
    char* end = text;
    std::memcpy(end, "\r\n\r\n", 4);
    end += 4;
    const auto n = static_cast<std::size_t>(table->size > 0 ? table->size : 0);
    // Room for a row of the longest lines, with the terminating zero snprintf adds and a
    // whole EntryLine copy past a short line.
    const std::size_t row_room = n * longest_entry_line + 1;
    for (std::size_t r = 0; r < n; ++r) {
        if (static_cast<std::size_t>(text + scratch_size - end) < row_room) {
            if (!write_all(stream, text, static_cast<std::size_t>(end - text)))
                return 0;
            end = text;
        }
        const std::int16_t* row = table->rows[r];
        for (std::size_t c = 0; c < n; ++c) {
            const std::int16_t entry = row[c];
            if (entry >= 0 && entry < palette_entries) {
                const EntryLine& line = index_lines[static_cast<std::size_t>(entry)];
                std::memcpy(end, line.text, sizeof line.text);
                end += line.length;
            } else {
                end += std::snprintf(end, longest_entry_line + 1, "%hd\r\n", entry);
            }
        }
    }
    return write_all(stream, text, static_cast<std::size_t>(end - text)) ? -1 : 0;
}
