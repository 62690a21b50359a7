// Window stores, the register groups and the retrace clock, through the ports.
#include <gtest/gtest.h>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"

namespace {

// The tests drive the emulated adapter as a program would, through port writes and stores to video
// memory, then look at the result through the `emupc` inspection calls, which show planes and
// registers directly. The adapter's state is shared by the whole process, so the fixture resets it
// before each test, and checks that expect 0 in an untouched plane byte rely on that. Tests of
// stores choose chained or unchained addressing through the sequencer first, because that decides
// which plane and offset a byte lands in.
constexpr std::uint16_t sequencer_index = 0x3C4;
constexpr std::uint16_t sequencer_data = 0x3C5;
constexpr std::uint16_t crtc_index = 0x3D4;
constexpr std::uint16_t crtc_data = 0x3D5;
constexpr std::uint16_t attribute_port = 0x3C0;
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_data = 0x3C9;
constexpr std::uint16_t input_status_1 = 0x3DA;
constexpr std::uint8_t map_mask = 0x02;
constexpr std::uint8_t memory_mode = 0x04;
constexpr std::uint8_t retrace_bit = 0x08;

class Adapter : public ::testing::Test {
protected:
    void SetUp() override { emupc::reset(); }
    // Selects a register through the index port and then writes its value through the data port;
    // in the other order the value would go to whichever register was selected before. The index
    // stays selected afterwards.
    static void set_sequencer(std::uint8_t index, std::uint8_t value) {
        port_out_byte(sequencer_index, index);
        port_out_byte(sequencer_data, value);
    }
};

// In chain-4 mode the low two address bits choose the plane and are cleared in the plane offset.
// The store to 0x1235, for example, puts 0xA5 in plane 1 at 0x1234.
TEST_F(Adapter, ChainFourStoresPickThePlaneByTheLowAddressBits) {
    set_sequencer(memory_mode, 0x0E);
    for (std::uint32_t offset = 0; offset < 8; ++offset)
        memory_write_byte(video_memory + 0x1230 + offset, static_cast<std::uint8_t>(0xA0 + offset));
    for (std::uint32_t offset = 0; offset < 8; ++offset) {
        const int plane = static_cast<int>(offset & 3);
        const std::uint32_t plane_offset = (0x1230 + offset) & ~3u;
        EXPECT_EQ(emupc::plane_byte(plane, plane_offset), 0xA0 + offset) << "offset " << offset;
    }
    // The store to 0x1231 went to plane 1 at 0x1230, so this byte of plane 0 must still be as
    // reset left it.
    EXPECT_EQ(emupc::plane_byte(0, 0x1231), 0) << "chain-4 clears the low bits of the plane offset";
}

TEST_F(Adapter, UnchainedStoresReachEveryPlaneInTheMapMask) {
    set_sequencer(memory_mode, 0x06);
    const std::uint8_t masks[] = {0x01, 0x02, 0x04, 0x08, 0x05, 0x0F, 0x00};
    std::uint32_t offset = 0x7E90;
    for (std::uint8_t mask : masks) {
        set_sequencer(map_mask, mask);
        // The mask is part of the value and each mask gets a fresh offset, so a byte left by an
        // earlier round can't pass for this one. Mask 0x05 stores 0x45 at 0x7E94 in planes 0 and
        // 2; mask 0x00 still sends 0x40, which must reach no plane.
        memory_write_byte(video_memory + offset, static_cast<std::uint8_t>(0x40 | mask));
        for (int plane = 0; plane < 4; ++plane) {
            const bool enabled = (mask >> plane) & 1;
            EXPECT_EQ(emupc::plane_byte(plane, offset), enabled ? (0x40 | mask) : 0)
                << "mask " << int(mask) << " plane " << plane;
        }
        ++offset;
    }
}

TEST_F(Adapter, WordWriteToTheSequencerIndexSetsTheMapMask) {
    set_sequencer(memory_mode, 0x06);
    // The low byte, 0x02, goes to the index port and the high byte, 0x04, to the data port after
    // it, so one word write selects the map mask and enables plane 2 alone.
    port_out_word(sequencer_index, 0x0402);
    EXPECT_EQ(emupc::sequencer_register(map_mask), 0x04);
    memory_write_byte(video_memory + 5, 0x77);
    EXPECT_EQ(emupc::plane_byte(2, 5), 0x77);
    EXPECT_EQ(emupc::plane_byte(0, 5), 0);
}

TEST_F(Adapter, DwordStoreIsFourByteStoresInLittleEndianOrder) {
    set_sequencer(memory_mode, 0x0E);
    memory_write_dword(video_memory + 0x100, 0x44332211);
    EXPECT_EQ(emupc::plane_byte(0, 0x100), 0x11);
    EXPECT_EQ(emupc::plane_byte(1, 0x100), 0x22);
    EXPECT_EQ(emupc::plane_byte(2, 0x100), 0x33);
    EXPECT_EQ(emupc::plane_byte(3, 0x100), 0x44);
    memory_write_dword(video_memory + 0x201, 0x88776655);  // unaligned: planes 1, 2, 3, then 0 of the next
    EXPECT_EQ(emupc::plane_byte(1, 0x200), 0x55);
    EXPECT_EQ(emupc::plane_byte(2, 0x200), 0x66);
    EXPECT_EQ(emupc::plane_byte(3, 0x200), 0x77);
    EXPECT_EQ(emupc::plane_byte(0, 0x204), 0x88);
    EXPECT_EQ(emupc::plane_byte(0, 0x200), 0x00);
    // The last window dword: the bytes beyond the window are lost.
    memory_write_dword(video_memory + 0xFFFE, 0xDDCCBBAA);
    // 0xFFFE and 0xFFFF have low bits 2 and 3, so 0xAA and 0xBB land in planes 2 and 3 at 0xFFFC;
    // 0xCC and 0xDD would fall at 0x10000 and 0x10001.
    EXPECT_EQ(emupc::plane_byte(2, 0xFFFC), 0xAA);
    EXPECT_EQ(emupc::plane_byte(3, 0xFFFC), 0xBB);
}

TEST_F(Adapter, UnchainedDwordStoreFillsFourOffsetsOfTheMaskedPlanes) {
    set_sequencer(memory_mode, 0x06);
    set_sequencer(map_mask, 0x06);
    memory_write_dword(video_memory + 0x40, 0x44332211);
    for (int plane = 0; plane < 4; ++plane)
        for (std::uint32_t i = 0; i < 4; ++i) {
            const bool enabled = plane == 1 || plane == 2;
            // 0x11 * (i + 1) gives the bytes of 0x44332211 from the lowest up: for i = 2, 0x33 at
            // offset 0x42, the same in both enabled planes.
            EXPECT_EQ(emupc::plane_byte(plane, 0x40 + i), enabled ? 0x11 * (i + 1) : 0) << plane << " " << i;
        }
}

TEST_F(Adapter, StoresOutsideTheWindowAreIgnored) {
    // Unchained with all four planes enabled, a stray store would show in every plane. The offsets
    // checked below are where the three addresses would land if they wrapped at 64 KB: 0xFFFF, 0
    // and 0x8000.
    set_sequencer(memory_mode, 0x06);
    set_sequencer(map_mask, 0x0F);
    memory_write_byte(video_memory - 1, 0x55);
    memory_write_byte(video_memory + 0x10000, 0x55);
    memory_write_dword(0xB8000, 0x55555555);
    for (int plane = 0; plane < 4; ++plane)
        for (std::uint32_t offset : {0u, 0xFFFFu, 0x8000u}) EXPECT_EQ(emupc::plane_byte(plane, offset), 0);
}

TEST_F(Adapter, DacTakesThreeWritesAnEntryAndMovesOnByItself) {
    // Nine writes fill three entries, 254, 255 and 0, and leave the write index at 1.
    port_out_byte(dac_write_index, 254);
    for (std::uint8_t value : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09})
        port_out_byte(dac_data, value);
    EXPECT_EQ(emupc::dac_value(254, 0), 0x01);
    EXPECT_EQ(emupc::dac_value(254, 2), 0x03);
    EXPECT_EQ(emupc::dac_value(255, 0), 0x04);
    EXPECT_EQ(emupc::dac_value(255, 2), 0x06);
    EXPECT_EQ(emupc::dac_value(0, 0), 0x07) << "index 255 wraps to 0";
    EXPECT_EQ(emupc::dac_value(0, 2), 0x09);
    EXPECT_EQ(emupc::dac_write_index(), 1);
}

TEST_F(Adapter, DacKeepsSixBitsAndShowsThemWidenedToEight) {
    port_out_byte(dac_write_index, 10);
    port_out_byte(dac_data, 0xFF);
    port_out_byte(dac_data, 0x40);
    port_out_byte(dac_data, 0x7F);
    EXPECT_EQ(emupc::dac_value(10, 0), 0x3F);
    EXPECT_EQ(emupc::dac_value(10, 1), 0x00);
    EXPECT_EQ(emupc::dac_value(10, 2), 0x3F);
    // On screen each six-bit value is widened to eight, 63 to full brightness.
    bios_set_video_mode(0x13);
    struct Shown {
        std::uint8_t dac;
        std::uint8_t screen;
    };
    const Shown values[] = {{0x00, 0}, {0x01, 4}, {0x15, 85}, {0x20, 130}, {0x2A, 170}, {0x3F, 255}};
    // The colours are loaded after the mode set, since setting a mode loads the BIOS palette and
    // would overwrite them. The expected levels match v << 2 | v >> 4: 0x20 gives 128 + 2 = 130
    // and 0x3F gives 252 + 3 = 255, where a plain shift would stop at 252.
    port_out_byte(dac_write_index, 100);
    for (const Shown& value : values)
        for (int c = 0; c < 3; ++c) port_out_byte(dac_data, value.dac);
    for (std::uint8_t i = 0; i < 6; ++i) memory_write_byte(video_memory + i, static_cast<std::uint8_t>(100 + i));
    const emupc::Picture picture = emupc::screen_picture();
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(picture.rgb[3 * i + c], values[i].screen) << int(values[i].dac);
}

TEST_F(Adapter, AttributeFlipFlopAlternatesAndAReadOfInputStatusResetsIt) {
    ASSERT_TRUE(emupc::attribute_expects_index());
    port_out_byte(attribute_port, 0x30);  // index 10h, video on
    EXPECT_FALSE(emupc::attribute_expects_index());
    port_out_byte(attribute_port, 0x41);
    EXPECT_TRUE(emupc::attribute_expects_index());
    EXPECT_EQ(emupc::attribute_register(0x10), 0x41);

    port_out_byte(attribute_port, 0x33);  // index 13h, now a value is expected
    // The value read doesn't matter, only its effect on the flip-flop. Without this read, 0x32
    // would be taken as the value for register 13h and 0x05 as the next index.
    port_in_byte(input_status_1);
    EXPECT_TRUE(emupc::attribute_expects_index());
    port_out_byte(attribute_port, 0x32);  // an index again: 12h, not a value for 13h
    port_out_byte(attribute_port, 0x05);
    EXPECT_EQ(emupc::attribute_register(0x12), 0x05);
    EXPECT_EQ(emupc::attribute_register(0x13), 0x08) << "mode 03h value untouched";
}

TEST_F(Adapter, CrtcWriteProtectGuardsRegisters00To07ButNotLineCompareBit8) {
    port_out_byte(crtc_index, 0x11);
    port_out_byte(crtc_data, 0x8E);  // protect on
    const std::uint8_t before_total = emupc::crtc_register(0x00);
    const std::uint8_t before_overflow = emupc::crtc_register(0x07);
    port_out_byte(crtc_index, 0x00);
    port_out_byte(crtc_data, 0x6B);
    port_out_byte(crtc_index, 0x07);
    // Every bit is inverted, so any bit that gets past the protection shows as a change. With 0x1F
    // before, 0xE0 is written and 0x0F must result.
    port_out_byte(crtc_data, static_cast<std::uint8_t>(~before_overflow));
    EXPECT_EQ(emupc::crtc_register(0x00), before_total);
    EXPECT_EQ(emupc::crtc_register(0x07), before_overflow ^ 0x10) << "only bit 4 may change";
    port_out_byte(crtc_index, 0x13);
    port_out_byte(crtc_data, 0x2D);
    EXPECT_EQ(emupc::crtc_register(0x13), 0x2D) << "08h and above stay writable";

    port_out_byte(crtc_index, 0x11);
    EXPECT_EQ(port_in_byte(crtc_data), 0x8E);
    // Register 11h lies outside the protected range, so protection can be lifted again; the write
    // to 00h that was ignored above then takes effect.
    port_out_byte(crtc_data, 0x0E);  // protect off
    port_out_byte(crtc_index, 0x00);
    port_out_byte(crtc_data, 0x6B);
    EXPECT_EQ(emupc::crtc_register(0x00), 0x6B);
}

TEST_F(Adapter, RetraceWaitEndsAndSeesTheRunningRetraceEndBeforeTheNext) {
    // Into a retrace first, so the wait starts while one is running.
    int guard = 0;
    while (!(port_in_byte(input_status_1) & retrace_bit)) ASSERT_LT(++guard, 1000);
    int reads_in_running_retrace = 0;
    while (port_in_byte(input_status_1) & retrace_bit) {
        ++reads_in_running_retrace;
        ASSERT_LT(reads_in_running_retrace, 1000);
    }
    // Starts at 1 because the read that ended the loop above already saw the bit clear.
    int reads_before_next = 1;
    while (!(port_in_byte(input_status_1) & retrace_bit)) {
        ++reads_before_next;
        ASSERT_LT(reads_before_next, 1000);
    }
    EXPECT_GT(reads_before_next, 1) << "a stretch of display between two retraces";
    // A frame repeats the same pattern: the clock is deterministic.
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    for (int i = 0; i < 200; ++i) first.push_back(port_in_byte(input_status_1));
    emupc::reset();
    // Brings the clock to the same point as for the first sample, just after the read that sees a
    // second retrace begin; sampling straight after the reset could start at another point of the
    // frame.
    while (!(port_in_byte(input_status_1) & retrace_bit)) {}
    while (port_in_byte(input_status_1) & retrace_bit) {}
    while (!(port_in_byte(input_status_1) & retrace_bit)) {}
    for (int i = 0; i < 200; ++i) second.push_back(port_in_byte(input_status_1));
    EXPECT_EQ(first, second);
}

TEST_F(Adapter, InputStatusShowsDisplayDisabledDuringRetrace) {
    for (int i = 0; i < 500; ++i) {
        const std::uint8_t status = port_in_byte(input_status_1);
        // The rule holds one way only: retrace implies bit 0, but bit 0 without retrace is
        // accepted. No bit other than these two may ever be set.
        if (status & retrace_bit) {
            EXPECT_TRUE(status & 0x01) << i;
        }
        EXPECT_EQ(status & ~0x09, 0) << i;
    }
}

TEST_F(Adapter, IndexRegistersReadBack) {
    port_out_byte(sequencer_index, map_mask);
    EXPECT_EQ(port_in_byte(sequencer_index), map_mask);
    port_out_byte(sequencer_data, 0x0A);
    EXPECT_EQ(port_in_byte(sequencer_data), 0x0A);
    // This register is written at 3C2h but read back at 3CCh.
    port_out_byte(0x3C2, 0x67);
    EXPECT_EQ(emupc::misc_output(), 0x67);
    EXPECT_EQ(port_in_byte(0x3CC), 0x67);
    EXPECT_EQ(port_in_byte(0x3B0), 0xFF) << "undecoded ports float high";
}

}  // namespace
