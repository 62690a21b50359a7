// The picture on screen as derived from the registers: mode 13h and the builder's
// 360 x 360 two-page mode, with asymmetric many-coloured contents so that a
// swapped plane, row or colour channel shows.
#include <gtest/gtest.h>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"

namespace {

// One register write. The index is unused for port 3C2h, which has a single register, and is 0
// there in the table.
struct Register {
    std::uint16_t port;
    std::uint8_t index;
    std::uint8_t value;
};

// Applied after mode 13h, with the CRTC unlocked first.
constexpr Register mode_360_table[] = {
    {0x3C2, 0x00, 0x67}, {0x3D4, 0x00, 0x6B}, {0x3D4, 0x01, 0x59}, {0x3D4, 0x02, 0x5A}, {0x3D4, 0x03, 0x8E},
    {0x3D4, 0x04, 0x5E}, {0x3D4, 0x05, 0x8A}, {0x3D4, 0x06, 0xBF}, {0x3D4, 0x07, 0x1F}, {0x3D4, 0x08, 0x00},
    {0x3D4, 0x09, 0x40}, {0x3D4, 0x10, 0x88}, {0x3D4, 0x11, 0x85}, {0x3D4, 0x12, 0x67}, {0x3D4, 0x13, 0x2D},
    {0x3D4, 0x14, 0x00}, {0x3D4, 0x15, 0x6D}, {0x3D4, 0x16, 0xBA}, {0x3D4, 0x17, 0xE3}, {0x3C4, 0x01, 0x01},
    {0x3C4, 0x04, 0x06}, {0x3CE, 0x05, 0x40}, {0x3CE, 0x06, 0x05}, {0x3C0, 0x10, 0x41}, {0x3C0, 0x13, 0x00},
};

void enter_mode_360() {
    bios_set_video_mode(0x13);
    port_out_byte(0x3D4, 0x11);
    // Bit 7 of CRTC register 11h protects registers 00h to 07h. It is read and cleared with the
    // other bits kept, or the table's writes to those registers would be ignored.
    const std::uint8_t retrace_end = port_in_byte(0x3D5);
    port_out_byte(0x3D4, 0x11);
    port_out_byte(0x3D5, retrace_end & 0x7F);
    // The order of the table matters: its own value for register 11h, 85h, sets the protection
    // again, so it has to come after 00h to 07h.
    for (const Register& r : mode_360_table) {
        if (r.port == 0x3C0) {
            // Port 3C0h takes index and value in turn. Reading 3DAh makes the next write an index,
            // whatever came before.
            port_in_byte(0x3DA);
            // Bit 5 keeps the picture on while the register is written; without it the screen
            // would show the overscan colour.
            port_out_byte(0x3C0, r.index | 0x20);
            port_out_byte(0x3C0, r.value);
        } else if (r.port == 0x3C2) {
            port_out_byte(r.port, r.value);
        } else {
            port_out_byte(r.port, r.index);
            // CRTC, sequencer and graphics controller take the index at one port and the value at
            // the next, 3D4h and 3D5h for example.
            port_out_byte(static_cast<std::uint16_t>(r.port + 1), r.value);
        }
    }
}

// Sets the address of the first pixel shown, high byte in register 0Ch and low byte in 0Dh: 7E90h
// goes out as 7Eh and 90h.
void set_start_address(std::uint16_t start) {
    port_out_byte(0x3D4, 0x0C);
    port_out_byte(0x3D5, static_cast<std::uint8_t>(start >> 8));
    port_out_byte(0x3D4, 0x0D);
    port_out_byte(0x3D5, static_cast<std::uint8_t>(start));
}

// A DAC where entry i is (i & 63, (i * 7) & 63, 63 - (i & 63)): distinct channels.
void load_test_dac() {
    // The index is set once; after every third component the DAC moves on to the next entry by
    // itself.
    port_out_byte(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
        port_out_byte(0x3C9, static_cast<std::uint8_t>(i & 63));
        port_out_byte(0x3C9, static_cast<std::uint8_t>((i * 7) & 63));
        port_out_byte(0x3C9, static_cast<std::uint8_t>(63 - (i & 63)));
    }
}

// An 'F' on a background that varies with x and y, never symmetric.
std::uint8_t test_colour(int x, int y, int page) {
    const bool stem = x >= 20 && x < 40 && y >= 20 && y < 180;
    const bool top_bar = y >= 20 && y < 40 && x >= 20 && x < 140;
    const bool middle_bar = y >= 90 && y < 110 && x >= 20 && x < 100;
    // The letter is 200 or 201 by page, clear of the background's 1 to 199, so neither can be
    // taken for the other or for memory left at 0.
    if (stem || top_bar || middle_bar) return static_cast<std::uint8_t>(200 + page);
    return static_cast<std::uint8_t>((x * 3 + y * 5 + page * 17) % 199 + 1);
}

void expect_pixel_colour(const emupc::Picture& picture, int x, int y, std::uint8_t index) {
    const std::size_t at = static_cast<std::size_t>(y) * picture.width + x;
    // The index is checked as well as the colour because the test DAC repeats every 64 entries: 1
    // and 65 look the same in RGB. A failure leaves this function alone, so the callers ask
    // HasFatalFailure.
    ASSERT_EQ(picture.indexes[at], index) << "(" << x << ", " << y << ")";
    // The DAC holds six bits a channel, so the expected values are widened by the emulator's own
    // conversion.
    EXPECT_EQ(picture.rgb[3 * at], emupc::dac_to_8bit(index & 63));
    EXPECT_EQ(picture.rgb[3 * at + 1], emupc::dac_to_8bit((index * 7) & 63));
    EXPECT_EQ(picture.rgb[3 * at + 2], emupc::dac_to_8bit(63 - (index & 63)));
}

class Picture : public ::testing::Test {
protected:
    void SetUp() override { emupc::reset(); }
};

TEST_F(Picture, TextModeShowsNoPicture) {
    // After a reset the PC is in text mode, which is told by a size of 0 by 0.
    const emupc::Picture picture = emupc::screen_picture();
    EXPECT_EQ(picture.width, 0);
    EXPECT_EQ(picture.height, 0);
}

TEST_F(Picture, Mode13hShows320By200FromLinearMemory) {
    bios_set_video_mode(0x13);
    // Loaded after the mode is set, since setting a mode through the BIOS loads a palette of its
    // own.
    load_test_dac();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            memory_write_byte(video_memory + static_cast<std::uint32_t>(y * 320 + x), test_colour(x, y, 0));
    const emupc::Picture picture = emupc::screen_picture();
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    ASSERT_EQ(picture.indexes.size(), 64000u);
    ASSERT_EQ(picture.rgb.size(), 192000u);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            expect_pixel_colour(picture, x, y, test_colour(x, y, 0));
            // Stops at the first wrong pixel; otherwise a misplaced row could report thousands.
            if (HasFatalFailure()) return;
        }
}

TEST_F(Picture, Mode13hWithDwordStoresShowsTheBytesInOrder) {
    bios_set_video_mode(0x13);
    // The low byte goes to the lowest address, so 04030201h shows as 1, 2, 3, 4 from row 7, column
    // 8. The pixel after them must still be 0.
    memory_write_dword(video_memory + 320 * 7 + 8, 0x04030201);
    const emupc::Picture picture = emupc::screen_picture();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picture.indexes[320 * 7 + 8 + i], i + 1);
    EXPECT_EQ(picture.indexes[320 * 7 + 12], 0);
}

TEST_F(Picture, Mode360Is360By360With90BytesARowAndTwoPages) {
    enter_mode_360();
    load_test_dac();
    // Page p at window offset p * 32400; pixel (x, y) in plane x & 3 at y * 90 + x / 4.
    for (int page = 0; page < 2; ++page)
        for (int plane = 0; plane < 4; ++plane) {
            // Index 02h, the map mask, in the low byte and the mask in the high one: plane 2 gives
            // 0402h, so the stores that follow reach that plane alone.
            port_out_word(0x3C4, static_cast<std::uint16_t>(0x02 | (0x100 << plane)));
            for (int y = 0; y < 360; ++y)
                for (int column = 0; column < 90; ++column)
                    memory_write_byte(video_memory + static_cast<std::uint32_t>(page * 32400 + y * 90 + column),
                                      test_colour(column * 4 + plane, y, page));
        }
    // Both pages are filled before either is shown, so that a store that strayed into the other
    // page would be seen.
    for (int page = 0; page < 2; ++page) {
        // 7E90h is 32400, the 360 rows of 90 bytes that page 0 takes up.
        set_start_address(page ? 0x7E90 : 0);
        const emupc::Picture picture = emupc::screen_picture();
        ASSERT_EQ(picture.width, 360);
        ASSERT_EQ(picture.height, 360);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 360; ++x) {
                expect_pixel_colour(picture, x, y, test_colour(x, y, page));
                if (HasFatalFailure()) return;
            }
    }
}

TEST_F(Picture, GeometryFollowsTheRegistersNotTheMode) {
    bios_set_video_mode(0x13);
    port_out_byte(0x3D4, 0x09);
    port_out_byte(0x3D5, 0x40);  // one scan line a row: 400 rows
    EXPECT_EQ(emupc::screen_picture().height, 400);
    // Register 09h is still selected, so the data port is enough. Bit 7 shows every scan line
    // twice.
    port_out_byte(0x3D5, 0xC0);  // double scanning: 200 again
    EXPECT_EQ(emupc::screen_picture().height, 200);
    port_out_byte(0x3D4, 0x12);
    port_out_byte(0x3D5, 0xDF);  // vertical display end 1DFh: 480 lines
    // Doubling is still on, so 480 lines make 240 rows.
    EXPECT_EQ(emupc::screen_picture().height, 240);
    port_out_byte(0x3D4, 0x11);
    port_out_byte(0x3D5, 0x0E);  // unprotect 00h-07h
    // Register 01h is among the protected ones, so this works only after the write to 11h above.
    port_out_byte(0x3D4, 0x01);
    port_out_byte(0x3D5, 0x3F);  // 64 character clocks
    // A character clock gives four pixels in this mode, so 64 of them make 256, as 80 make 320.
    EXPECT_EQ(emupc::screen_picture().width, 256);
}

TEST_F(Picture, WordAddressingDoublesTheAddress) {
    enter_mode_360();
    port_out_byte(0x3D4, 0x17);
    port_out_byte(0x3D5, 0xA3);  // word mode, MA15 wraps to MA0
    // Opens all four planes, so each store below puts the same byte in every one of them.
    port_out_word(0x3C4, 0x0F02);
    // Address n holds n + 1. In word mode the four characters read addresses 0, 2, 4 and 6 and
    // show 1, 3, 5 and 7; byte addressing would show 1, 2, 3 and 4.
    for (std::uint32_t offset = 0; offset < 8; ++offset)
        memory_write_byte(video_memory + offset, static_cast<std::uint8_t>(offset + 1));
    const emupc::Picture picture = emupc::screen_picture();
    // Character c shows memory address 2c in all four planes.
    for (int character = 0; character < 4; ++character)
        for (int plane = 0; plane < 4; ++plane)
            EXPECT_EQ(picture.indexes[static_cast<std::size_t>(character * 4 + plane)], 2 * character + 1);
}

TEST_F(Picture, ScreenIsOverscanWhileTheAttributePaletteIsAddressed) {
    bios_set_video_mode(0x13);
    memory_write_byte(video_memory, 0x33);
    port_in_byte(0x3DA);
    port_out_byte(0x3C0, 0x11);  // index without bit 5: the screen shows the overscan colour
    // The value for register 11h, the overscan colour. It differs from the 33h in memory, so the
    // check tells which of the two is on screen.
    port_out_byte(0x3C0, 0x09);
    const emupc::Picture blanked = emupc::screen_picture();
    EXPECT_EQ(blanked.indexes[0], 0x09);
    // The pair above is complete, so this write is taken as an index again. Its bit 5 brings the
    // picture back, with memory unchanged.
    port_out_byte(0x3C0, 0x20);
    EXPECT_EQ(emupc::screen_picture().indexes[0], 0x33);
}

}  // namespace
