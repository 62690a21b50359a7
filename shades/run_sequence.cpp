#include "shades/run_sequence.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cheader/c_header.h"
#include "colour/colour_difference.h"
#include "colour/colour_options.h"
#include "colour/engine_rules.h"
#include "compare/made_table_compare.h"
#include "colour/colour_space.h"
#include "files/output_file.h"
#include "judging/judging_outputs.h"
#include "judging/report_text.h"
#include "judging/table_judgement.h"
#include "palette/palette_file.h"
#include "palette/palette_refusal.h"
#include "palette/palette_warnings.h"
#include "palette/source_palette.h"
#include "shades/command_line.h"
#include "shades/shade_fades.h"
#include "shades/shade_map_writers.h"

// The palette named on the command line, read as glazemix reads its palettes: its colour
// count, after any warnings of the reading, or -1 after telling why it cannot be used.
// The output may not be the palette by any name (a link, the default name), as the
// output replaced would be the palette lost.
static int read_palette(const ShadeSettings* settings, Palette* palette) {
    const char* name = settings->palette_name;
    std::FILE* file = std::fopen(name, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "shademaps: %s: couldn't read the palette: %s.\n", name, std::strerror(errno));
        return -1;
    }
    if (names_file_of_stream(settings->output_name, file)) {
        std::fprintf(stderr, "shademaps: %s: couldn't write: it is the same file as the palette %s.\n",
                     settings->output_name, name);
        std::fclose(file);
        return -1;
    }
    const int count = read_palette_file(palette, file, &settings->palette_options);
    std::fclose(file);
    print_palette_warnings("shademaps", name);
    if (count == palette_refused) {
        std::fprintf(stderr, "shademaps: %s: couldn't read the palette: %s.\n", name, palette_refusal());
        return -1;
    }
    return count;
}

static const char* maps_lump_name(const ShadeSettings* settings) {
    return settings->lump_name[0] != '\0' ? settings->lump_name : default_maps_lump;
}

// `palette` is in DAC units, as every file but a WAD holds it.
static bool write_format(std::FILE* stream, const ShadeSettings* settings, const ShadeTables* tables,
                         const Palette* palette, std::int16_t count) {
    switch (settings->format) {
    case ShadeFormat::wad: {
        const WadLumpToWrite lump{maps_lump_name(settings), tables->fades,
                                  static_cast<std::size_t>(settings->levels) * palette_entries};
        return write_wad(stream, &lump, 1);
    }
    case ShadeFormat::text:
        return write_shade_map_text(stream, tables, palette, count, settings->levels);
    case ShadeFormat::raw:
        return write_raw_shade_maps(stream, tables, settings->levels);
    case ShadeFormat::palette_data:
        return write_palette_data(stream, tables, palette, settings->levels);
    case ShadeFormat::c: {
        const std::string name =
            settings->c_name != nullptr ? settings->c_name : c_array_name(settings->output_name, "shade_maps");
        return write_c_shade_maps(stream, tables, palette, count, settings->levels, name.c_str(), settings->palette_name,
                                  settings->options_given.c_str());
    }
    }
    return false;
}

// The output is opened only once everything is made, so that a mistake or a palette that
// cannot be read leaves a file of that name as it was; it is replaced only by a whole
// file (files/output_file.h), so that a failed write leaves it as it was too.
static bool write_output(const ShadeSettings* settings, const ShadeTables* tables, const Palette* palette,
                         std::int16_t count) {
    const char* name = settings->output_name;
    errno = 0;
    std::FILE* file = open_output_file(name);
    bool written = file != nullptr && write_format(file, settings, tables, palette, count);
    int error = errno;
    if (file != nullptr && !written)
        discard_output_file();
    // Most of the output is still buffered: a full disk shows when it is committed.
    if (file != nullptr && written && !commit_output_file()) {
        written = false;
        error = errno;
    }
    tell_output_outcome("shademaps", name, written, error);
    return written;
}

// How far, in CIEDE2000, the colour --to names may lie from the nearest colour the maps
// may choose before the last maps, which fade towards it, cannot show it.
constexpr double farthest_reachable_target = 10.0;

// A target that no colour the maps may choose comes near is told in one line, with the
// nearest colour and its distance: the fog the maps fade to is not the one asked for.
static void tell_unreachable_target(const ShadeSettings* settings, const Palette* palette, std::int16_t count) {
    if (settings->target_given == nullptr)
        return;
    const bool eight_bit = settings->nearest.eight_bit;
    const LabColour target = eight_bit ? lab_of_eight_bit(settings->target_in_8_bits) : lab_colour(settings->target);
    int nearest = -1;
    double distance = 0;
    for (int i = 0; i < count; ++i) {
        if (settings->nearest.excluded[i])
            continue;
        const double difference =
            ciede2000(target, eight_bit ? lab_of_eight_bit(palette->colors[i]) : lab_colour(palette->colors[i]));
        if (nearest < 0 || difference < distance) {
            nearest = i;
            distance = difference;
        }
    }
    // Compared as told, to a tenth, so that the line never says 10.0.
    distance = std::round(distance * 10) / 10;
    if (nearest < 0 || distance <= farthest_reachable_target)
        return;
    const PaletteColor entry = palette->colors[nearest];
    const PaletteColor c = eight_bit ? entry
                                     : PaletteColor{static_cast<std::uint8_t>(eight_bit_component(entry.red)),
                                                    static_cast<std::uint8_t>(eight_bit_component(entry.green)),
                                                    static_cast<std::uint8_t>(eight_bit_component(entry.blue))};
    std::fprintf(stderr,
                 "shademaps: --to: %s is farther than CIEDE2000 %g from every colour the maps may choose; the nearest "
                 "is colour %d, #%02x%02x%02x, at %.1f.\n",
                 settings->target_given, farthest_reachable_target, nearest, c.red, c.green, c.blue, distance);
}

// The ideal colours of the maps just made: the fades as make_fade_maps or the preset's
// maps seek them, at the precision in use. `palette` is as read, in 8 bits under
// --precision=8 or the preset, else in DAC units.
static void ideal_colours(const ShadeSettings* settings, const Palette* palette, std::int16_t count,
                          const ExactSearch* doom_search, IdealColour (*ideals)[palette_entries]) {
    for (std::int16_t k = 0; k < settings->levels; ++k)
        for (std::int16_t i = 0; i < count; ++i) {
            if (settings->preset == ShadePreset::doom)
                ideals[k][i] = ideal_of_scaled(doom_ideal_colour(palette, settings->target_in_8_bits, k, i), doom_search->shift);
            else if (settings->nearest.eight_bit)
                ideals[k][i] = ideal_of_eight_bit(faded_color(palette->colors[i], settings->target_in_8_bits, k, settings->levels));
            else
                ideals[k][i] = ideal_of_dac(faded_color(palette->colors[i], settings->target, k, settings->levels));
        }
}

// How the maps' entries were chosen, for the report.
static std::string maps_description(const ShadeSettings* settings, bool eight_bit) {
    const PaletteColor t = eight_bit ? settings->target_in_8_bits
                                     : PaletteColor{static_cast<std::uint8_t>(eight_bit_component(settings->target.red)),
                                                    static_cast<std::uint8_t>(eight_bit_component(settings->target.green)),
                                                    static_cast<std::uint8_t>(eight_bit_component(settings->target.blue))};
    char target[40];
    std::snprintf(target, sizeof target, "#%02x%02x%02x", t.red, t.green, t.blue);
    if (settings->preset == ShadePreset::doom)
        return std::string("--preset=doom: 32 light levels fading to ") + target +
               ", the invulnerability map and the dark colour's map, nearest by squared distance, in 8 bits";
    return std::string("fading to ") + target + ", " + nearest_rules_description(&settings->nearest);
}

// The report and picture asked for, of the maps just made from `palette` as read.
static bool write_judging(const ShadeSettings* settings, const ShadeTables* tables, const Palette* palette,
                          std::int16_t count, const ExactSearch* doom_search) {
    if (settings->report_name == nullptr && settings->picture_name == nullptr)
        return true;
    const bool eight_bit = settings->palette_options.eight_bit;
    static IdealColour ideals[largest_level_count][palette_entries];
    ideal_colours(settings, palette, count, doom_search, ideals);
    const MapsJudgement judgement = judge_shade_maps(palette, eight_bit, count, settings->levels, tables->fades, ideals);
    bool written = true;
    if (const char* name = settings->report_name; name != nullptr) {
        const ReportSubject subject = {"shademaps", settings->palette_name, palette, eight_bit,
                                       maps_description(settings, eight_bit), nullptr};
        written = write_text_output("shademaps", name, shade_maps_report(subject, judgement, report_is_json(name)));
    }
    if (const char* name = settings->picture_name; name != nullptr)
        written = write_picture_output("shademaps", name, judgement.errors, judgement.maps, judgement.colours) && written;
    return written;
}

int shademaps_main(int argc, char** argv) {
    int exit_status = 0;
    ShadeSettings settings;
    if (!read_shademaps_command_line(argc, argv, &settings, &exit_status))
        return exit_status;
    if (!extra_outputs_usable("shademaps", {settings.palette_name, settings.output_name,
                                            {settings.report_name, settings.picture_name}}))
        return 1;
    Palette palette;
    const int read = read_palette(&settings, &palette);
    if (read < 0)
        return 1;
    auto count = static_cast<std::int16_t>(read);
    if (count > 0 && !exclusion_leaves_a_colour(&settings.nearest, count)) {
        std::fprintf(stderr, "shademaps: %s: couldn't make the shade maps: --exclude %s.\n", settings.palette_name,
                     colour_option_problem());
        return 1;
    }
    // The files hold DAC units; a comparison names colours in 8 bits.
    Palette dac_palette = palette;
    Palette eight_bit_palette = palette;
    if (settings.palette_options.eight_bit)
        take_to_dac_units(&dac_palette);
    else
        take_to_8_bits(&eight_bit_palette);
    static ShadeTables tables;
    static ExactSearch search;
    if (settings.preset == ShadePreset::doom) {
        // An engine's maps index all 256 colours, a short palette padded with black.
        count = palette_entries;
        make_doom_colormap(&search, &palette, settings.target_in_8_bits, tables.fades);
    } else {
        tell_unreachable_target(&settings, &palette, count);
        const PaletteColor target = settings.nearest.eight_bit ? settings.target_in_8_bits : settings.target;
        make_fade_maps(&tables, &palette, count, target, settings.levels, &settings.nearest);
    }
    if (settings.format == ShadeFormat::palette_data) {
        // glazemix's default table at the precision in use.
        BlendRules rules = default_blend_rules;
        rules.nearest.eight_bit = settings.nearest.eight_bit;
        make_blend_table(&tables, rules.nearest.eight_bit ? &eight_bit_palette : &dac_palette, count, &rules);
    }
    if (!write_output(&settings, &tables, &dac_palette, count) || !write_judging(&settings, &tables, &palette, count, &search))
        return 1;
    if (settings.compare_name == nullptr)
        return 0;
    const MadeTable made{MadeKind::shade_maps, &tables.fades[0][0], settings.levels, palette_entries, count,
                         maps_lump_name(&settings), &eight_bit_palette};
    return compare_made_table("shademaps", settings.compare_name, &made) ? 0 : 1;
}
