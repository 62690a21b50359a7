/*
 * Defines the run's options, which start out as the defaults.
 */
#include "builder/builder_options.h"

BuilderOptions builder_options = default_builder_options;
