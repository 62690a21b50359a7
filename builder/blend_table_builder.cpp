#include "builder/blend_table_builder.h"

#include <cstdint>
#include <cstdlib>

#include "builder/build_problem.h"
#include "colour/nearest_search.h"
#include "display/display_builder.h"
#include "display/pc_services.h"
#include "mapdata/blend_table_writer.h"
#include "palette/palette_file.h"
#include "palette/palette_refusal.h"
#include "palette/source_palette.h"

// Entry [r][c] is shown at (c + table_margin, r + table_margin); the palette bars are
// the first bar_width rows and columns, with a gap of two before the table.
constexpr std::int16_t table_margin = 6;
constexpr std::int16_t bar_width = 4;

PaletteReadOptions source_palette_options = default_palette_read_options;

// N row pointers, then rows 0 to N-1 of N entries each, left uncleared. Whatever was got
// is released again when memory runs out; -1 when the whole table is there.
static int allocate_table(BlendTable* table, std::int16_t n) {
    const auto entries = static_cast<std::size_t>(n);
    table->size = 0;
    table->rows = static_cast<std::int16_t**>(std::malloc(entries * sizeof(std::int16_t*)));
    if (n > 0 && table->rows == nullptr)
        return 0;
    for (std::int16_t r = 0; r < n; ++r) {
        table->rows[r] = static_cast<std::int16_t*>(std::malloc(entries * sizeof(std::int16_t)));
        if (table->rows[r] == nullptr) {
            release_blend_table(table);
            return 0;
        }
        table->size = static_cast<std::int16_t>(r + 1);
    }
    return -1;
}

// The diagonal cell of index i, then its place in the left bar and in the top bar.
static void draw_palette_entry(std::int16_t i) {
    const auto colour = static_cast<std::uint8_t>(i);
    const auto at = static_cast<std::int16_t>(i + table_margin);
    plot_visible(at, at, colour);
    for (std::int16_t x = 0; x < bar_width; ++x)
        plot_visible(x, at, colour);
    for (std::int16_t y = 0; y < bar_width; ++y)
        plot_visible(at, y, colour);
}

// Flattened: every call the build makes (65,000-odd plot_visible calls with their port
// writes and stores among them) is inlined where the bodies are at hand, as with link-
// time optimisation; the calls themselves would cost more than the work they do.
[[gnu::flatten]] int build_blend_table(std::FILE* source, std::FILE* output) {
    Palette palette;
    const int count = read_palette_file(&palette, source, &source_palette_options);
    if (count == palette_refused) {
        note_build_problem(ProblemFile::source, "read the palette", "%s", palette_refusal());
        return 0;
    }
    const auto n = static_cast<std::int16_t>(count);
    upload_palette(&palette);
    // An output that takes not even the header would take no table either.
    if (!write_blend_table_header(output, n)) {
        note_write_problem();
        return 0;
    }

    BlendTable table;
    if (!allocate_table(&table, n)) {
        note_build_problem(ProblemFile::source, "build the blend table", "not enough memory for %d rows of %d entries", n, n);
        return 0;
    }
    for (std::int16_t i = 0; i < n; ++i) {
        table.rows[i][i] = i;
        draw_palette_entry(i);
    }
    // Each pair once, stored and drawn both below the diagonal and mirrored above it;
    // the diagonal itself is never searched. A row's searches all come first, then its
    // pairs are stored and drawn in column order.
    prepare_blend_search(&palette, n);
    std::uint8_t row_nearest[palette_entries];
    for (std::int16_t i = 0; i < n; ++i) {
        const auto y = static_cast<std::int16_t>(i + table_margin);
        nearest_of_row_mixes(i, row_nearest);
        for (std::int16_t j = 0; j < i; ++j) {
            const std::uint8_t k = row_nearest[j];
            table.rows[i][j] = k;
            table.rows[j][i] = k;
            const auto x = static_cast<std::int16_t>(j + table_margin);
            plot_visible(x, y, k);
            plot_visible(y, x, k);
        }
        if (key_pending()) {
            // The keystroke stays queued for the key wait that follows; the file keeps
            // its header alone.
            release_blend_table(&table);
            return -1;
        }
    }
    if (!write_blend_table(&table, output))
        note_write_problem();
    release_blend_table(&table);
    return -1;
}
