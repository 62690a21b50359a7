// A judgement (table_judgement.h) as a report: JSON for programs, or text for a person at
// a terminal, chosen by the report file's name.
#pragma once

#include <string>

#include "judging/table_judgement.h"

// What was judged, for the report's opening lines.
struct ReportSubject {
    const char* program;       // "glazemix"
    const char* palette_name;  // the palette file as named
    const Palette* palette;    // its colours, as judged
    bool eight_bit;            // in 8 bits a component, not in DAC units
    std::string made_by;       // how the cells were chosen: "50 % mix, nearest by l1"
    const Palette* before_palette;  // with a judgement before suggestions: the palette then
};

// How a table's cells or a map's entries were chosen, for ReportSubject::made_by:
// "50 % mix, nearest by l1", "add, nearest by lab, 9 indexes excluded".
std::string blend_rules_description(const BlendRules* rules);
std::string nearest_rules_description(const NearestRules* rules);

// JSON when `name` ends in ".json", else text.
bool report_is_json(const char* name);

// The report of a blend table; `before`, when given, is the judgement of the palette's
// table before the suggested colours went in.
std::string blend_table_report(const ReportSubject& subject, const TableJudgement& judgement,
                               const TableJudgement* before, bool json);
std::string shade_maps_report(const ReportSubject& subject, const MapsJudgement& judgement, bool json);
