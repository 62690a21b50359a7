#include "builder/run_judging.h"

#include <cstring>
#include <optional>
#include <string>

#include "builder/build_problem.h"
#include "colour/engine_rules.h"
#include "judging/computed_table.h"
#include "judging/judging_outputs.h"
#include "judging/palette_suggestions.h"
#include "judging/report_text.h"
#include "judging/table_judgement.h"
#include "palette/palette_writers.h"

// The judgement of the run's table and the palette it was made from, once the build is
// complete; with suggestions, the judgement of the palette's own table before them, and
// the palette they went into, with its colour count.
static bool table_complete;
static std::optional<TableJudgement> judgement;
static Palette judged_palette;
// Filled only when both a suggestion file and a report are asked for; palette_before has meaning
// only while this holds a value.
static std::optional<TableJudgement> judgement_before;
static Palette palette_before;
static std::optional<Palette> suggested_palette;
static std::int16_t suggested_count;

// A suggestion file alone needs no judgement, so it doesn't count here.
static bool judging_asked(const BuilderOptions* options) {
    return options->report_name != nullptr || options->picture_name != nullptr;
}

bool judging_outputs_usable(const BuilderOptions* options, const char* palette_name, const char* output_name) {
    return extra_outputs_usable("glazemix", {palette_name, output_name,
                                             {options->report_name, options->picture_name, options->suggestion_name}});
}

// Not inlined into the flattened build, which it would swell for nothing.
[[gnu::noinline]] bool begin_judging(const BuilderOptions* options, Palette* palette, std::int16_t count) {
    // Cleared before the early return below, so that a build without suggestions can't write an
    // earlier build's results.
    table_complete = false;
    judgement.reset();
    judgement_before.reset();
    suggested_palette.reset();
    if (options->suggestion_name == nullptr)
        return true;
    // Checked before the palette is touched: with 16 colours, a free entry 20 refuses the build
    // and leaves *palette as it was read.
    for (int i = count; i < palette_entries; ++i)
        if (options->free[i]) {
            note_build_problem(ProblemFile::source, "suggest colours", "--free lists entry %d, beyond the palette's %d colours",
                               i, count);
            return false;
        }
    // The table and palette "before" must be taken here, as suggest_colours overwrites the free
    // entries in place.
    if (options->report_name != nullptr) {
        ComputedTable before;
        compute_blend_table(palette, count, &options->rules, &before);
        judgement_before = judge_blend_table(palette, &options->rules, &before.table);
        palette_before = *palette;
    }
    suggest_colours(palette, count, &options->rules, options->free);
    suggested_palette = *palette;
    suggested_count = count;
    return true;
}

[[gnu::noinline]] void judge_built_table(const BuilderOptions* options, const Palette* palette, const BlendTable* table,
                                         const BoomTranslucency* boom) {
    table_complete = true;
    if (!judging_asked(options))
        return;
    judged_palette = *palette;
    judgement = boom != nullptr ? judge_boom_table(boom, table) : judge_blend_table(palette, &options->rules, table);
}

// How the table's cells were chosen, for the report.
static std::string table_description(const BuilderOptions* options) {
    if (options->preset == TablePreset::boom)
        return "--preset=boom, " + std::to_string(options->rules.ratio) +
               " % of the column colour over the row colour, nearest by squared distance, in 8 bits";
    return blend_rules_description(&options->rules);
}

// The suggestion file's name without its folders and last ending: the palette's name in
// a GIMP file.
static std::string palette_title(const char* file_name) {
    const char* slash = std::strrchr(file_name, '/');
    std::string title = slash != nullptr ? slash + 1 : file_name;
    // A dot in first place is no ending: "out/warm.v2.gpl" gives "warm.v2", while ".gpl" stays
    // whole.
    if (const std::size_t dot = title.find_last_of('.'); dot != std::string::npos && dot > 0)
        title.erase(dot);
    // Control characters, a line break among them, become spaces. Without the cast, bytes above
    // 0x7F would be negative where char is signed and be blanked too.
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return title;
}

bool write_judging(const BuilderOptions* options, const char* palette_name) {
    if (!table_complete) {
        for (const char* name : {options->report_name, options->picture_name, options->suggestion_name})
            if (name != nullptr)
                std::fprintf(stderr, "glazemix: %s: stopped by a keystroke; the file is left as it was.\n", name);
        return true;
    }
    bool written = true;
    if (const char* name = options->suggestion_name; name != nullptr && suggested_palette) {
        PaletteFileKind kind{};
        palette_kind_of_name(name, &kind);
        written = write_text_output("glazemix", name,
                                    palette_file_text(&*suggested_palette, suggested_count, kind, palette_title(name).c_str(),
                                                      options->rules.nearest.eight_bit));
    }
    if (!judgement)
        return written;
    if (const char* name = options->report_name; name != nullptr) {
        const TableJudgement* before = judgement_before ? &*judgement_before : nullptr;
        const ReportSubject subject = {"glazemix", palette_name, &judged_palette,
                                       options->preset == TablePreset::boom || options->rules.nearest.eight_bit,
                                       table_description(options), &palette_before};
        written = write_text_output("glazemix", name, blend_table_report(subject, *judgement, before, report_is_json(name))) &&
                  written;
    }
    if (const char* name = options->picture_name; name != nullptr)
        written = write_picture_output("glazemix", name, judgement->errors, judgement->size, judgement->size) && written;
    judgement.reset();
    return written;
}
