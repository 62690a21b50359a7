#include "builder/run_judging.h"

#include <optional>

#include "judging/judging_outputs.h"
#include "judging/report_text.h"
#include "judging/table_judgement.h"

// The judgement of the run's table and the palette it was made from, once the build is
// complete.
static std::optional<TableJudgement> judgement;
static Palette judged_palette;

bool judging_asked(const BuilderOptions* options) {
    return options->report_name != nullptr || options->picture_name != nullptr;
}

bool judging_outputs_usable(const BuilderOptions* options, const char* palette_name, const char* output_name) {
    return extra_outputs_usable("glazemix", {palette_name, output_name, {options->report_name, options->picture_name}});
}

void judge_built_table(const BuilderOptions* options, const Palette* palette, const BlendTable* table) {
    judged_palette = *palette;
    judgement = judge_blend_table(palette, &options->rules, table);
}

bool write_judging(const BuilderOptions* options, const char* palette_name) {
    if (!judgement) {
        for (const char* name : {options->report_name, options->picture_name})
            if (name != nullptr)
                std::fprintf(stderr, "glazemix: %s: stopped by a keystroke; the file is left as it was.\n", name);
        return true;
    }
    bool written = true;
    if (const char* name = options->report_name; name != nullptr) {
        const ReportSubject subject = {"glazemix", palette_name, &judged_palette, blend_rules_description(&options->rules),
                                       nullptr};
        written = write_text_output("glazemix", name, blend_table_report(subject, *judgement, nullptr, report_is_json(name))) &&
                  written;
    }
    if (const char* name = options->picture_name; name != nullptr)
        written = write_picture_output("glazemix", name, judgement->errors, judgement->size, judgement->size) && written;
    judgement.reset();
    return written;
}
