#include "builder/source_palette.h"

#include <cstdint>

#include "builder/build_problem.h"
#include "mapdata/number_reader.h"

constexpr std::int16_t palette_entries = 256;

static const char read_palette[] = "read palette";

static int read_color_count(std::FILE* stream) {
    std::int64_t count = 0;
    bool too_large = false;
    if (!read_number(stream, &count, &too_large)) {
        note_build_problem(ProblemFile::source, read_palette, "it does not begin with a colour count");
        return palette_refused;
    }
    if (too_large) {
        note_build_problem(ProblemFile::source, read_palette, "the colour count is outside 0 to 256");
        return palette_refused;
    }
    if (count < 0 || count > palette_entries) {
        note_build_problem(ProblemFile::source, read_palette, "the colour count %lld is outside 0 to 256", static_cast<long long>(count));
        return palette_refused;
    }
    return static_cast<int>(count);
}

// 8-bit intensity to DAC units: the low 8 bits of the number, less their lowest two.
static std::uint8_t to_dac_units(std::int64_t component) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(component) >> 2);
}

int read_source_palette(Palette* palette, std::FILE* stream) {
    const int count = read_color_count(stream);
    const auto colors = static_cast<std::int16_t>(count == palette_refused ? 0 : count);
    // A component that cannot be read keeps the number before it, and the stream stays
    // at the token that failed, so all later components repeat that number too.
    std::int64_t last = 0;
    for (std::int16_t i = 0; i < colors; ++i) {
        PaletteColor& color = palette->colors[i];
        read_number(stream, &last);
        color.red = to_dac_units(last);
        read_number(stream, &last);
        color.green = to_dac_units(last);
        read_number(stream, &last);
        color.blue = to_dac_units(last);
    }
    for (std::int16_t i = colors; i < palette_entries; ++i)
        palette->colors[i] = PaletteColor{0, 0, 0};
    return count;
}
