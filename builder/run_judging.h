// What a glazemix run judges beside its table (--report, --report-picture): the table's
// judgement, made once the build is complete and written once the screen is text again.
#pragma once

#include "builder/builder_options.h"
#include "mapdata/map_types.h"

// Whether the options ask for any judging.
bool judging_asked(const BuilderOptions* options);
// Before anything is written: true when the report and the picture can be written and
// are neither the palette nor the output; else false after telling why.
bool judging_outputs_usable(const BuilderOptions* options, const char* palette_name, const char* output_name);
// After a complete build: judges `table`, made from `palette` by the options' rules.
void judge_built_table(const BuilderOptions* options, const Palette* palette, const BlendTable* table);
// After a run that read its palette: writes what the options ask for, or tells that a
// keystroke stopped the build before the table was whole; false after telling on
// standard error what could not be written.
bool write_judging(const BuilderOptions* options, const char* palette_name);
