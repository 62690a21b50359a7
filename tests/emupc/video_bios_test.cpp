// The video BIOS: modes, their registers, cleared memory and the default palette.
#include <gtest/gtest.h>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"

namespace {

class VideoBios : public ::testing::Test {
protected:
    void SetUp() override { emupc::reset(); }
};

TEST_F(VideoBios, StartsInTextModeAndReportsTheModeSet) {
    EXPECT_EQ(bios_get_video_mode(), 0x03);
    EXPECT_FALSE(emupc::in_graphics_mode());
    bios_set_video_mode(0x13);
    EXPECT_EQ(bios_get_video_mode(), 0x13);
    EXPECT_TRUE(emupc::in_graphics_mode());
    bios_set_video_mode(0x03);
    EXPECT_EQ(bios_get_video_mode(), 0x03);
    EXPECT_FALSE(emupc::in_graphics_mode());
}

TEST_F(VideoBios, UnknownModeKeepsItsNumberAndShowsAsText) {
    bios_set_video_mode(0x13);
    bios_set_video_mode(0x6A);
    EXPECT_EQ(bios_get_video_mode(), 0x6A);
    EXPECT_FALSE(emupc::in_graphics_mode());
    EXPECT_EQ(emupc::screen_picture().width, 0);
}

// What mode 13h is: 320 x 200 from linear memory, chain-4, with a few of the
// standard register values the VGA documentation gives for it.
TEST_F(VideoBios, Mode13hIsALinear320By200ScreenWithTheStandardValues) {
    bios_set_video_mode(0x13);
    memory_write_byte(video_memory + 321, 0x2A);  // chain-4: plane 1, offset 320
    EXPECT_EQ(emupc::plane_byte(1, 320), 0x2A);
    const emupc::Picture picture = emupc::screen_picture();
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    EXPECT_EQ(picture.indexes[321], 0x2A);
    EXPECT_EQ(emupc::misc_output(), 0x63);
    EXPECT_EQ(emupc::sequencer_register(0x04), 0x0E);  // Memory Mode: chain-4, odd/even off
    EXPECT_EQ(emupc::crtc_register(0x09), 0x41);       // Maximum Scan Line: double scan by 2
    EXPECT_EQ(emupc::crtc_register(0x13), 0x28);       // Offset
    EXPECT_EQ(emupc::crtc_register(0x14), 0x40);       // Underline Location: doubleword mode
    EXPECT_EQ(emupc::crtc_register(0x17), 0xA3);       // Mode Control
    EXPECT_EQ(emupc::graphics_register(0x05), 0x40);   // Graphics Mode: 256-colour shift
    EXPECT_EQ(emupc::graphics_register(0x06), 0x05);   // Miscellaneous: graphics at A0000h
    EXPECT_EQ(emupc::attribute_register(0x10), 0x41);  // Mode Control: 8-bit colour
    for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(emupc::attribute_register(i), i);
    EXPECT_TRUE(emupc::attribute_expects_index());
}

TEST_F(VideoBios, Mode03hIsTextWithItsStandardValues) {
    bios_set_video_mode(0x13);
    bios_set_video_mode(0x03);
    EXPECT_EQ(emupc::screen_picture().width, 0) << "text shows no picture";
    EXPECT_EQ(emupc::misc_output(), 0x67);
    EXPECT_EQ(emupc::crtc_register(0x09), 0x4F);       // 16 scan lines a character row
    EXPECT_EQ(emupc::graphics_register(0x06), 0x0E);   // text window at B8000h
    EXPECT_EQ(emupc::attribute_register(0x06), 0x14);  // brown
    EXPECT_EQ(emupc::attribute_register(0x10), 0x0C);
}

TEST_F(VideoBios, ModeSetClearsAllFourPlanes) {
    port_out_byte(0x3C4, 0x04);
    port_out_byte(0x3C5, 0x06);
    port_out_word(0x3C4, 0x0F02);
    for (std::uint32_t offset : {0u, 0x1234u, 0xFFFFu}) memory_write_byte(video_memory + offset, 0x5A);
    bios_set_video_mode(0x13);
    for (int plane = 0; plane < 4; ++plane)
        for (std::uint32_t offset : {0u, 0x1234u, 0xFFFFu}) EXPECT_EQ(emupc::plane_byte(plane, offset), 0);
    // Chain-4 bytes and dwords, then the text mode's clear.
    memory_write_byte(video_memory + 0x8001, 0x11);
    memory_write_dword(video_memory + 0xFFFC, 0x44332211);
    bios_set_video_mode(0x03);
    EXPECT_EQ(emupc::plane_byte(1, 0x8000), 0);
    for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(emupc::plane_byte(plane, 0xFFFC), 0);
}

// Memory is cleared only where it was stored to, and a zero into clear memory is not
// stored: a zero must still replace a colour, by either kind of store.
TEST_F(VideoBios, ZeroReplacesAColour) {
    bios_set_video_mode(0x13);
    memory_write_byte(video_memory + 0x2001, 0x2A);
    memory_write_byte(video_memory + 0x2001, 0x00);
    EXPECT_EQ(emupc::plane_byte(1, 0x2000), 0);
    memory_write_dword(video_memory + 0x3000, 0x01020304);
    memory_write_dword(video_memory + 0x3000, 0);
    for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(emupc::plane_byte(plane, 0x3000), 0);
}

TEST_F(VideoBios, Mode13hLoadsTheDefaultPalette) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(emupc::dac_value(1, c), 0) << "the DAC is zero at power-on";
    bios_set_video_mode(0x13);
    struct Spot {
        int entry;
        std::uint8_t red, green, blue;
    };
    const Spot spots[] = {
        {0, 0x00, 0x00, 0x00},   {1, 0x00, 0x00, 0x2A},   {6, 0x2A, 0x15, 0x00},   {7, 0x2A, 0x2A, 0x2A},
        {8, 0x15, 0x15, 0x15},   {14, 0x3F, 0x3F, 0x15},  {15, 0x3F, 0x3F, 0x3F},  {32, 0x00, 0x00, 0x3F},
        {37, 0x3F, 0x00, 0x2F},  {40, 0x3F, 0x00, 0x00},  {44, 0x3F, 0x3F, 0x00},  {48, 0x00, 0x3F, 0x00},
        {52, 0x00, 0x3F, 0x3F},  {55, 0x00, 0x10, 0x3F},  {56, 0x1F, 0x1F, 0x3F},  {80, 0x2D, 0x2D, 0x3F},
        {104, 0x00, 0x00, 0x1C}, {128, 0x0E, 0x0E, 0x1C}, {152, 0x14, 0x14, 0x1C}, {176, 0x00, 0x00, 0x10},
        {200, 0x08, 0x08, 0x10}, {224, 0x0B, 0x0B, 0x10}, {247, 0x0B, 0x0C, 0x10}, {248, 0x00, 0x00, 0x00},
    };
    for (const Spot& spot : spots) {
        EXPECT_EQ(emupc::dac_value(spot.entry, 0), spot.red) << spot.entry;
        EXPECT_EQ(emupc::dac_value(spot.entry, 1), spot.green) << spot.entry;
        EXPECT_EQ(emupc::dac_value(spot.entry, 2), spot.blue) << spot.entry;
    }
    const std::uint8_t grey[] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                 0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(emupc::dac_value(16 + i, c), grey[i]) << 16 + i;
    for (int entry = 248; entry < 256; ++entry)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(emupc::dac_value(entry, c), 0) << entry;
}

TEST_F(VideoBios, RegisterProgrammingIsNotRecorded) {
    emupc::start_recording();
    bios_get_video_mode();
    bios_set_video_mode(0x13);
    const std::vector<emupc::Access> expected = {
        {emupc::AccessKind::bios_get, 0, 0x03},
        {emupc::AccessKind::bios_set, 0, 0x13},
    };
    EXPECT_EQ(emupc::recorded_accesses(), expected);
}

}  // namespace
