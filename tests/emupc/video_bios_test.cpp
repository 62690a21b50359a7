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

TEST_F(VideoBios, Mode13hProgramsTheStandardRegisters) {
    bios_set_video_mode(0x13);
    EXPECT_EQ(emupc::misc_output(), 0x63);
    const std::uint8_t sequencer[] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
    for (std::uint8_t i = 0; i < 5; ++i) EXPECT_EQ(emupc::sequencer_register(i), sequencer[i]) << int(i);
    const std::uint8_t crtc[] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
    for (std::uint8_t i = 0; i < 25; ++i) EXPECT_EQ(emupc::crtc_register(i), crtc[i]) << int(i);
    const std::uint8_t graphics[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
    for (std::uint8_t i = 0; i < 9; ++i) EXPECT_EQ(emupc::graphics_register(i), graphics[i]) << int(i);
    for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(emupc::attribute_register(i), i);
    EXPECT_EQ(emupc::attribute_register(0x10), 0x41);
    EXPECT_EQ(emupc::attribute_register(0x12), 0x0F);
    EXPECT_TRUE(emupc::attribute_expects_index());
}

TEST_F(VideoBios, ModeSetClearsAllFourPlanes) {
    port_out_byte(0x3C4, 0x04);
    port_out_byte(0x3C5, 0x06);
    port_out_word(0x3C4, 0x0F02);
    for (std::uint32_t offset : {0u, 0x1234u, 0xFFFFu}) memory_write_byte(video_memory + offset, 0x5A);
    bios_set_video_mode(0x13);
    for (int plane = 0; plane < 4; ++plane)
        for (std::uint32_t offset : {0u, 0x1234u, 0xFFFFu}) EXPECT_EQ(emupc::plane_byte(plane, offset), 0);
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
    const std::uint8_t* table = emupc::bios_default_palette();
    for (int i = 0; i < 768; ++i) EXPECT_EQ(emupc::dac_value(i / 3, i % 3), table[i]) << i;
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
