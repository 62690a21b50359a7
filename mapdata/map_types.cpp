/*
 * Frees blend tables and shade maps row by row, then the row table. A null row table means already
 * empty, so a second release does nothing.
 */
#include "mapdata/map_types.h"

#include <cstdlib>

void release_blend_table(BlendTable* table) {
    if (table->rows == nullptr)
        return;
    for (std::int16_t r = 0; r < table->size; ++r)
        std::free(table->rows[r]);
    std::free(table->rows);
    *table = BlendTable{nullptr, 0};
}

void release_shade_maps(ShadeMapSet* set) {
    if (set->maps == nullptr)
        return;
    for (std::int16_t i = 0; i < set->map_count; ++i)
        std::free(set->maps[i]);
    std::free(set->maps);
    set->maps = nullptr;
    set->map_count = 0;
}
