// The values of the options that say what "nearest" means, --metric and --exclude, read
// alike by every program that offers them, with the same messages.
#pragma once

#include "colour/blend_rules.h"

// "l1", "rgb", "lab", "oklab" or "ciede2000": true when read, else false.
bool read_metric_value(const char* value, Metric* metric);
// Indexes and ranges separated by commas ("0,224-255"), each 0 to 255, added to the
// entries already excluded: true when read, else false and nothing changed.
bool read_exclusion_value(const char* value, NearestRules* rules);
// True when some entry below `count` is left to choose, else false ("leaves none of the
// 4 colours to choose", for "--exclude <reason>"). With a count of 256 this is the check
// a command line makes before any palette is read.
bool exclusion_leaves_a_colour(const NearestRules* rules, int count);
// Why the last value was not read, a phrase without a full stop for a message of the
// form "program: --option: <reason>.".
const char* colour_option_problem();
