// What a glazemix run judges beside its table (--report, --report-picture) and the
// colours it suggests for free entries (--free, --suggest): the table's judgement, made
// once the build is complete, and the palette with the suggested colours, made before
// the build, written once the screen is text again.
#pragma once

#include "builder/builder_options.h"
#include "colour/engine_rules.h"
#include "mapdata/map_types.h"

// Before anything is written: true when the report, the picture and the suggested
// palette can be written and are neither the palette nor the output; else false after
// telling why.
bool judging_outputs_usable(const BuilderOptions* options, const char* palette_name, const char* output_name);
// At the start of a build, once the palette is read: forgets the last build's judging;
// with --suggest, judges the palette's own table and puts the suggested colours into
// *palette, whose table the build then makes. false, the problem noted as a build
// problem, when --free names an entry beyond the palette's `count` colours.
bool begin_judging(const BuilderOptions* options, Palette* palette, std::int16_t count);
// After a complete build: judges `table`, made from `palette` by the options' rules or,
// under --preset=boom, as `boom` (the build's own) made it, when the options ask for it.
void judge_built_table(const BuilderOptions* options, const Palette* palette, const BlendTable* table,
                       const BoomTranslucency* boom);
// After a run that read its palette: writes what the options ask for, or tells that a
// keystroke stopped the build before the table was whole; false after telling on
// standard error what could not be written.
bool write_judging(const BuilderOptions* options, const char* palette_name);
