#include "builder/blend_table_builder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "builder/build_problem.h"
#include "builder/run_judging.h"
#include "builder/table_formats.h"
#include "cheader/c_header.h"
#include "colour/colour_options.h"
#include "colour/engine_rules.h"
#include "colour/nearest_search.h"
#include "display/display_builder.h"
#include "display/pc_services.h"
#include "compare/made_table_compare.h"
#include "mapdata/blend_table_writer.h"
#include "palette/palette_file.h"
#include "palette/palette_refusal.h"
#include "palette/source_palette.h"

// Set when a keystroke stopped the last build, and when it did so in a format written
// only at the end.
static bool stopped_by_keystroke;
static bool output_left_unwritten;

bool build_left_output_unwritten() {
    return output_left_unwritten;
}

bool build_was_stopped() {
    return stopped_by_keystroke;
}

// Entry [r][c] is shown at (c + table_margin, r + table_margin); the palette bars are
// the first bar_width rows and columns, with a gap of two before the table.
constexpr std::int16_t table_margin = 6;
constexpr std::int16_t bar_width = 4;

// N row pointers, then rows 0 to N-1 of N entries each, left uncleared. Whatever was got
// is released again when memory runs out; true when the whole table is there.
static bool allocate_table(BlendTable* table, std::int16_t n) {
    const auto entries = static_cast<std::size_t>(n);
    table->size = 0;
    table->rows = static_cast<std::int16_t**>(std::malloc(entries * sizeof(std::int16_t*)));
    if (n > 0 && table->rows == nullptr)
        return false;
    for (std::int16_t r = 0; r < n; ++r) {
        table->rows[r] = static_cast<std::int16_t*>(std::malloc(entries * sizeof(std::int16_t)));
        if (table->rows[r] == nullptr) {
            release_blend_table(table);
            return false;
        }
        table->size = static_cast<std::int16_t>(r + 1);
    }
    return true;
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

static const char* table_lump_name(const BuilderOptions* options) {
    return options->lump_name[0] != '\0' ? options->lump_name : default_table_lump;
}

// The whole table in the format asked for, true when written; the text format's header
// is written already. `palette` is in 8 bits.
static bool write_table(const BlendTable* table, const Palette* palette, std::FILE* output,
                        const BuilderOptions* options) {
    switch (options->format) {
    case OutputFormat::text: return write_blend_table(table, output) != 0;
    case OutputFormat::raw: return write_raw_table(table, output);
    case OutputFormat::c: {
        const std::string name =
            options->c_name != nullptr ? options->c_name : c_array_name(options->output_name, "blend_table");
        return write_c_table(table, palette, name.c_str(), options->source_name, options->options_given, output);
    }
    case OutputFormat::png: return write_png_table(table, palette, output);
    case OutputFormat::wad: return write_wad_table(table, table_lump_name(options), output);
    }
    return false;
}

// The last finished table and its palette in 8 bits, kept for --compare, which is told
// once the text screen is back.
static std::uint8_t finished_entries[largest_table * largest_table];
static Palette finished_palette;
static std::int16_t finished_size = -1;

static void keep_finished_table(const BlendTable* table, const Palette* palette) {
    table_bytes(table, finished_entries);
    finished_palette = *palette;
    finished_size = table->size;
}

bool compare_finished_table(const BuilderOptions* options) {
    if (options->compare_name == nullptr || finished_size < 0)
        return true;
    const MadeTable made{MadeKind::blend_table, finished_entries, finished_size, finished_size, finished_size,
                         table_lump_name(options), &finished_palette};
    return compare_made_table("glazemix", options->compare_name, &made);
}

// Why the options make no table of `n` colours, noted as a build problem; true when they
// make one.
static bool options_fit_palette(std::int16_t n, const BuilderOptions* options) {
    if (n > 0 && !exclusion_leaves_a_colour(&options->rules.nearest, n)) {
        note_build_problem(ProblemFile::source, "build the blend table", "--exclude %s", colour_option_problem());
        return false;
    }
    // C has no arrays of no entries, PNG no pictures of no pixels.
    if (n == 0 && (options->format == OutputFormat::c || options->format == OutputFormat::png)) {
        note_build_problem(ProblemFile::source, "build the blend table", "the %s format needs at least one colour",
                           options->format == OutputFormat::c ? "c" : "png");
        return false;
    }
    return true;
}

// Flattened: every call the build makes (65,000-odd plot_visible calls with their port
// writes and stores among them) is inlined where the bodies are at hand, as with link-
// time optimisation; the calls themselves would cost more than the work they do.
[[gnu::flatten]] int build_blend_table(std::FILE* source, std::FILE* output, const BuilderCommand* command) {
    const BuilderOptions* options = &command->options;
    Palette palette;
    const int count = read_palette_file(&palette, source, &command->palette);
    if (count == palette_refused) {
        note_build_problem(ProblemFile::source, reading_the_palette, "%s", palette_refusal());
        return 0;
    }
    const bool engine_table = options->preset != TablePreset::none;
    // An engine's table, and the one a WAD holds, is 256 x 256: a short palette is
    // padded with black, as an engine reads a short PLAYPAL.
    const auto n =
        static_cast<std::int16_t>(engine_table || options->format == OutputFormat::wad ? palette_entries : count);
    stopped_by_keystroke = false;
    output_left_unwritten = false;
    finished_size = -1;
    if (!options_fit_palette(n, options))
        return 0;
    if (!begin_judging(options, &palette, n))
        return 0;
    // The screen shows DAC values; the PNG and C formats and --compare take 8 bits.
    Palette dac_palette = palette;
    Palette eight_bit_palette = palette;
    if (command->palette.eight_bit)
        take_to_dac_units(&dac_palette);
    else
        take_to_8_bits(&eight_bit_palette);
    upload_palette(&dac_palette);
    // An output that takes not even the header would take no table either. The other
    // formats are written whole at the end, so that a stopped build writes nothing.
    const bool text = options->format == OutputFormat::text;
    if (text && !write_blend_table_header(output, n)) {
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
    // Row i fills the square of rows and columns 0 to i (nearest_search.h), its cells
    // stored and drawn in column order; a mix keeps the diagonal drawn already.
    // The engine's rule searches every cell, the diagonal too.
    const bool diagonal_searched = engine_table || diagonal_is_searched(&options->rules);
    // Static, as the scratch memory: a fresh process pays for every page it touches, and
    // the stack would grow by the search's 16 KiB.
    static NearestSearch search;
    static BoomTranslucency boom;
    if (engine_table)
        prepare_boom_translucency(&boom, &palette, options->rules.ratio);
    else
        prepare_blend_search(&search, &palette, n, &options->rules);
    TableStep step;
    for (std::int16_t i = 0; i < n; ++i) {
        const auto y = static_cast<std::int16_t>(i + table_margin);
        if (engine_table)
            boom_table_step(&boom, i, &step);
        else
            search_table_step(&search, i, &step);
        // Taken out once: the plots' port writes would have them loaded again each time.
        const std::uint8_t* below = step.below;
        const std::uint8_t* above = step.above;
        for (std::int16_t j = 0; j < i; ++j) {
            table.rows[i][j] = below[j];
            table.rows[j][i] = above[j];
            const auto x = static_cast<std::int16_t>(j + table_margin);
            plot_visible(x, y, below[j]);
            plot_visible(y, x, above[j]);
        }
        if (diagonal_searched) {
            table.rows[i][i] = step.diagonal;
            plot_visible(y, y, step.diagonal);
        }
        if (key_pending()) {
            // The keystroke stays queued for the key wait that follows; the text file
            // keeps its header alone, another format gets nothing.
            stopped_by_keystroke = true;
            output_left_unwritten = !text;
            release_blend_table(&table);
            return -1;
        }
    }
    if (!write_table(&table, &eight_bit_palette, output, options))
        note_write_problem();
    judge_built_table(options, &palette, &table, engine_table ? &boom : nullptr);
    keep_finished_table(&table, &eight_bit_palette);
    release_blend_table(&table);
    return -1;
}
