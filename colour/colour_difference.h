// How different two colours look: CIEDE2000, the CIE's colour difference of 2000, with
// the parametric weights kL = kC = kH = 1, on CIELAB colours (colour_space.h).
#pragma once

#include "colour/colour_space.h"

// ΔE00 squared: the sum under the formula's square root. Comparing these orders colours
// as ciede2000 does, without the root.
double ciede2000_squared(LabColour first, LabColour second);
// ΔE00, the same for either order of the two colours: 0 for equal colours, about 1 for a
// difference just seen, 100 from black to white.
double ciede2000(LabColour first, LabColour second);
