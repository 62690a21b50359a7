// The palette file reader the programs call: the detector and every format's reader,
// each input read once as given, once with --palette=1 --six-bit and once in 8 bits with
// --palette=2.
#include <cstring>

#include "fuzz_input.h"
#include "palette/palette_file.h"
#include "palette/palette_refusal.h"
#include "palette/palette_warnings.h"
#include "palette/source_palette.h"

// report_quietly takes a plain function without arguments, so both names are fixed here. The first
// line is printed after a successful read too, with an empty reason.
static void report_problem() {
    std::fprintf(stderr, "palette: %s\n", palette_refusal());
    print_palette_warnings("palette", "fuzz input");
}

static void read_with(const std::uint8_t* data, std::size_t size, const PaletteReadOptions* options) {
    std::FILE* stream = stream_over(data, size);
    Palette palette;
    // Each byte becomes 165, which is neither black nor below 64, so an entry the reader leaves
    // unset from the count on fails the check for black.
    std::memset(&palette, 0xA5, sizeof palette);
    const int count = read_palette_file(&palette, stream, options);
    std::fclose(stream);

    fuzz_check(count == palette_refused || (count >= 0 && count <= 256), "the count lies in 0 to 256");
    // The three reads of one input share this text, so a reason left over from a refused read
    // fails here when the next one succeeds.
    fuzz_check((count == palette_refused) == (palette_refusal()[0] != '\0'), "a problem is noted exactly when refused");
    fuzz_check(count != palette_refused || palette_warning_count() == 0, "a refused palette leaves no warning");
    // A refusal has to leave all 256 entries black; a count of 16 leaves entries 16 to 255 to be
    // black.
    const int black_from = count == palette_refused ? 0 : count;
    for (int i = 0; i < 256; ++i) {
        const PaletteColor& color = palette.colors[i];
        fuzz_check(options->eight_bit || (color.red < 64 && color.green < 64 && color.blue < 64),
                   "every component is in DAC units");
        if (i >= black_from)
            fuzz_check(color.red == 0 && color.green == 0 && color.blue == 0, "entries from the count on are black");
    }
    report_quietly(report_problem);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_with(data, size, &default_palette_read_options);
    const PaletteReadOptions chosen{1, true, false};
    read_with(data, size, &chosen);
    const PaletteReadOptions eight_bit{2, false, true};
    read_with(data, size, &eight_bit);
    return 0;
}
