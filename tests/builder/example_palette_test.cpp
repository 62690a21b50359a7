// The example palette shipped with the builder stays what the BIOS loads.
#include <gtest/gtest.h>

#include "palette/source_palette.h"
#include "display/pc_services.h"
#include "display/vga_ports.h"
#include "emupc/emupc_testing.h"
#include "test_support.h"
#include "tools/vga_default_palette_text.h"

namespace {

TEST(ExamplePalette, IsTheBiosDefaultPalette) {
    const std::string committed = file_contents(VGA_DEFAULT_PALETTE_FILE);
    EXPECT_EQ(committed, vga_default_palette_text())
        << "regenerate with: build/tools/make_vga_default_palette > examples/vga-default.txt";

    // Read as glazemix reads it, it gives back the DAC values exactly.
    std::FILE* stream = stream_holding(committed);
    Palette palette;
    EXPECT_EQ(read_source_palette(&palette, stream), 256);
    std::fclose(stream);
    emupc::reset();
    bios_set_video_mode(mode_13h);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(palette.colors[i].red, emupc::dac_value(i, 0)) << i;
        EXPECT_EQ(palette.colors[i].green, emupc::dac_value(i, 1)) << i;
        EXPECT_EQ(palette.colors[i].blue, emupc::dac_value(i, 2)) << i;
    }
}

}  // namespace
