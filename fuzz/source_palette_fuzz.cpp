// The source palette reader, in the builder's own format and in those it recognises.
#include <cstring>

#include "fuzz_input.h"
#include "palette/palette_refusal.h"
#include "palette/source_palette.h"

// Takes no arguments, as report_quietly requires; the reason is empty when the palette was read.
static void report_problem() {
    std::fprintf(stderr, "palette: %s\n", palette_refusal());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* stream = stream_over(data, size);
    Palette palette;
    // Every component starts at 165, above the limit of 63 checked below, so any entry the reader
    // never sets is caught, whether it lies before or after the count.
    std::memset(&palette, 0xA5, sizeof palette);
    const int count = read_source_palette(&palette, stream);
    std::fclose(stream);

    fuzz_check(count == palette_refused || (count >= 0 && count <= 256), "the count lies in 0 to 256");
    fuzz_check((count == palette_refused) == (palette_refusal()[0] != '\0'), "a problem is noted exactly when refused");
    const int black_from = count == palette_refused ? 0 : count;
    for (int i = 0; i < 256; ++i) {
        const PaletteColor& color = palette.colors[i];
        // Checked for all 256 entries, refused input included, since no option here asks for 8-bit
        // components.
        fuzz_check(color.red < 64 && color.green < 64 && color.blue < 64, "every component is in DAC units");
        if (i >= black_from)
            fuzz_check(color.red == 0 && color.green == 0 && color.blue == 0, "entries from the count on are black");
    }
    report_quietly(report_problem);
    return 0;
}
