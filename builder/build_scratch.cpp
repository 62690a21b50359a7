/*
 * Defines the one scratch area, zeroed as static storage at start.
 */
#include "builder/build_scratch.h"

BuildScratch build_scratch;
