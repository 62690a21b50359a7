// The error picture, written by libpng, whose errors end in a longjmp back into
// write_error_picture.
#include "judging/report_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <string>

namespace {

struct Rgb {
    std::uint8_t red, green, blue;
};

// The scale's stops, evenly spaced from no error to the largest: dark to light, and
// through blue, purple and orange, so that neighbouring errors stay apart however the
// picture is viewed.
constexpr Rgb scale_stops[] = {{0, 0, 4}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164}};
constexpr int last_stop = static_cast<int>(std::size(scale_stops)) - 1;

// The picture's palette: the scale in 254 steps, then the background and the ink.
constexpr int scale_steps = 254;
constexpr std::uint8_t background = scale_steps;
constexpr std::uint8_t ink = scale_steps + 1;

// Step `step` of the scale.
Rgb scale_colour(int step) {
    const double place = step * double{last_stop} / (scale_steps - 1);
    const int stop = std::min(static_cast<int>(place), last_stop - 1);
    const double t = place - stop;
    const Rgb a = scale_stops[stop], b = scale_stops[stop + 1];
    const auto mix = [t](int x, int y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

// The step of `fraction` 0 to 1 of the scale.
std::uint8_t scale_step(double fraction) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * (scale_steps - 1)));
}

// Figures in a 3 x 5 font, each row of a glyph three bits, the left one highest.
struct Glyph {
    char character;
    std::uint8_t rows[5];
};
constexpr Glyph glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'C', {7, 4, 4, 4, 7}},
    {'I', {7, 2, 2, 2, 7}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 7, 4, 7}},
};
constexpr int glyph_scale = 2;                      // pixels a dot of the font
constexpr int glyph_advance = 4 * glyph_scale;      // a glyph and the gap after it
constexpr int glyph_height = 5 * glyph_scale;

class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

    void fill(int x, int y, int w, int h, std::uint8_t colour) {
        for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, width_); ++column)
                pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column)] = colour;
    }

    void text(int x, int y, const std::string& characters) {
        for (const char c : characters) {
            for (const Glyph& glyph : glyphs)
                if (glyph.character == c)
                    for (int row = 0; row < 5; ++row)
                        for (int dot = 0; dot < 3; ++dot)
                            if (glyph.rows[row] >> (2 - dot) & 1)
                                fill(x + dot * glyph_scale, y + row * glyph_scale, glyph_scale, glyph_scale, ink);
            x += glyph_advance;
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }

private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
};

[[noreturn]] void give_up(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

// Cells as squares of the largest size that keeps the picture near 512 pixels across, and
// the legend: a margin, the scale, its figures at five places, and what they measure.
constexpr int picture_across = 512;
constexpr int margin = 8;
constexpr int scale_height = 12;
constexpr int least_width = 256 + 2 * margin;

bool write_error_picture(std::FILE* stream, const std::vector<double>& errors, int rows, int columns) {
    const int cell = std::max(1, picture_across / std::max({rows, columns, 1}));
    const int cells_width = columns * cell, cells_height = rows * cell;
    const int width = std::max(cells_width, least_width);
    const int legend_top = cells_height + margin;
    Canvas canvas(width, legend_top + scale_height + 4 + 2 * glyph_height + 4 + margin);
    const double worst = errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double error = errors[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
            canvas.fill(c * cell, r * cell, cell, cell, scale_step(worst > 0 ? error / worst : 0.0));
        }
    const int scale_left = margin, scale_width = width - 2 * margin;
    for (int x = 0; x < scale_width; ++x)
        canvas.fill(scale_left + x, legend_top, 1, scale_height, scale_step(x / double(scale_width - 1)));
    const int figures_top = legend_top + scale_height + 4;
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const std::string text = figure(worst * quarter / 4);
        const int length = static_cast<int>(text.size()) * glyph_advance - glyph_scale;
        const int centre = scale_left + (scale_width - 1) * quarter / 4;
        canvas.text(std::clamp(centre - length / 2, scale_left, scale_left + scale_width - length), figures_top, text);
    }
    canvas.text(scale_left, figures_top + glyph_height + 4, "CIEDE2000");

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, give_up, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info != nullptr && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, stream);
        png_color colours[scale_steps + 2];
        for (int step = 0; step < scale_steps; ++step) {
            const Rgb c = scale_colour(step);
            colours[step] = {c.red, c.green, c.blue};
        }
        colours[background] = {40, 40, 40};
        colours[ink] = {235, 235, 235};
        png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()), static_cast<png_uint_32>(canvas.height()), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, colours, scale_steps + 2);
        png_write_info(png, info);
        for (int y = 0; y < canvas.height(); ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(canvas.row(y)));
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return written;
}
