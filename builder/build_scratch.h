// Memory that one build of the blend table uses in turn: the colour cube's while the
// table is computed, then the text of the table body while it is written. A fresh
// process pays more for the first touch of a page than for most of the work it does
// there, so the two share one static area instead of each having pages of its own.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int cube_side = 64;
constexpr int cube_cells = cube_side * cube_side * cube_side;
// The cube is transformed this many blue values at a time.
constexpr int cube_chunk_width = 16;
constexpr int cube_chunk_cells = cube_side * cube_side * cube_chunk_width;

// The table writer's text: two empty lines, then for each of up to 256 x 256 entries at
// most the line "-32768\r\n", and the terminating zero of a formatted number.
constexpr int largest_table = 256;
constexpr std::size_t longest_entry_line = sizeof "-32768\r\n" - 1;
constexpr std::size_t table_text_room =
    4 + std::size_t{largest_table} * largest_table * longest_entry_line + 1;

union alignas(64) BuildScratch {
    struct {
        std::uint8_t nearest[cube_cells];            // the finished cube
        std::uint16_t chunk_keys[cube_chunk_cells];  // the chunk being transformed
    } cube;
    char table_text[table_text_room];
};

extern BuildScratch build_scratch;
