// Colour spaces as their definitions state them, in double precision with the C
// library's functions: what the project's faster conversions are held to.
#pragma once

// sRGB's transfer function, both ways, on values 0-1.
double reference_srgb_decode(double encoded);
double reference_srgb_encode(double linear);

struct ReferenceLab {
    double l, a, b;
};
// CIELAB (D65) of a colour of 8-bit sRGB components (fractions allowed), through CIE XYZ
// by the sRGB matrix.
ReferenceLab reference_lab(double red, double green, double blue);
// Oklab of a colour of 8-bit sRGB components, by Ottosson's matrices.
ReferenceLab reference_oklab(int red, int green, int blue);
