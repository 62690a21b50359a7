// The builder's display configuration, seen from the bus: the port accesses of mode
// set-up, presentation, direct plotting and palette upload, and where the bytes land.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/display_builder.h"
#include "display/pc_services.h"
#include "emupc/emupc_testing.h"
#include "test_support.h"

namespace {

using emupc::Access;
using emupc::AccessKind;

Access out(std::uint16_t port, std::uint16_t value) {
    return Access{AccessKind::out_byte, port, value};
}
Access outw(std::uint16_t port, std::uint16_t value) {
    return Access{AccessKind::out_word, port, value};
}

std::vector<std::string> trace(const std::vector<Access>& accesses) {
    std::vector<std::string> lines;
    for (const Access& a : accesses)
        lines.push_back(emupc::trace_line(a));
    return lines;
}

// Each pixel a colour of its own pattern, so that a swapped plane, row or page shows.
std::uint8_t pattern_pixel(int x, int y, int seed) {
    return static_cast<std::uint8_t>(x * 7 + y * 13 + (x >> 3) * (y >> 2) + seed);
}

void fill_frame(int seed) {
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 360; ++x)
            display_geometry.frame_buffer[y * 360 + x] = pattern_pixel(x, y, seed);
}

// Every pixel of page `page` holds pattern `seed`.
void expect_page(int page, int seed) {
    int wrong = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 360; ++x)
            if (emupc::plane_byte(x & 3, static_cast<std::uint32_t>(page * 32400 + y * 90 + x / 4)) !=
                pattern_pixel(x, y, seed))
                ++wrong;
    EXPECT_EQ(wrong, 0) << "pixels of page " << page << " not from frame " << seed;
}

using DisplayPorts = BuilderTest;

TEST_F(DisplayPorts, InitDisplayProgramsTheModeInOrder) {
    emupc::start_recording();
    EXPECT_EQ(init_display(), -1);
    const std::vector<Access>& got = emupc::recorded_accesses();
    ASSERT_GE(got.size(), 4u);
    // The unlock reads CRTC 11h and writes it back with bit 7 clear.
    const std::uint16_t retrace_end = got[3].value;
    std::vector<Access> want = {
        {AccessKind::bios_get, 0, 0x03},
        {AccessKind::bios_set, 0, 0x13},
        out(0x3D4, 0x11), {AccessKind::in_byte, 0x3D5, retrace_end},
        out(0x3D4, 0x11), out(0x3D5, retrace_end & 0x7F),
        out(0x3C2, 0x67),
    };
    const std::uint8_t crtc[][2] = {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E},
                                    {0x05, 0x8A}, {0x06, 0xBF}, {0x07, 0x1F}, {0x08, 0x00}, {0x09, 0x40},
                                    {0x10, 0x88}, {0x11, 0x85}, {0x12, 0x67}, {0x13, 0x2D}, {0x14, 0x00},
                                    {0x15, 0x6D}, {0x16, 0xBA}, {0x17, 0xE3}};
    for (const auto& r : crtc) {
        want.push_back(out(0x3D4, r[0]));
        want.push_back(out(0x3D5, r[1]));
    }
    for (const Access& a : {out(0x3C4, 0x01), out(0x3C5, 0x01), out(0x3C4, 0x04), out(0x3C5, 0x06),
                            out(0x3CE, 0x05), out(0x3CF, 0x40), out(0x3CE, 0x06), out(0x3CF, 0x05)})
        want.push_back(a);
    for (const auto& r : {std::pair{0x10, 0x41}, std::pair{0x13, 0x00}}) {
        // Read value of input status 1 is not fixed; only the read itself is.
        const std::size_t read_at = want.size();
        want.push_back({AccessKind::in_byte, 0x3DA, got.size() > read_at ? got[read_at].value : std::uint16_t{0}});
        want.push_back(out(0x3C0, static_cast<std::uint16_t>(r.first | 0x20)));
        want.push_back(out(0x3C0, static_cast<std::uint16_t>(r.second)));
    }
    for (const Access& a : {out(0x3D4, 0x0C), out(0x3D5, 0x00), out(0x3D4, 0x0D), out(0x3D5, 0x00)})
        want.push_back(a);
    EXPECT_EQ(trace(got), trace(want));
    EXPECT_EQ(retrace_end & 0x80, 0x80) << "mode 13h leaves CRTC 0-7 write-protected";

    EXPECT_EQ(display_geometry.size, 129600);
    EXPECT_EQ(display_geometry.bytes_per_row, 90);
    EXPECT_EQ(display_geometry.visible_page, 0);
    // The adapter shows what the table makes: 360 x 360 from page 0.
    const emupc::Picture picture = emupc::screen_picture();
    EXPECT_EQ(picture.width, 360);
    EXPECT_EQ(picture.height, 360);
    EXPECT_EQ(emupc::crtc_register(0x11), 0x85);
    EXPECT_EQ(emupc::sequencer_register(0x04), 0x06);
}

TEST_F(DisplayPorts, PresentFrameFillsTheBackPageAndFlips) {
    init_display();
    fill_frame(1);
    emupc::start_recording();
    present_frame();
    EXPECT_EQ(trace(emupc::recorded_accesses()),
              trace({outw(0x3C4, 0x0102), outw(0x3C4, 0x0202), outw(0x3C4, 0x0402), outw(0x3C4, 0x0802),
                     out(0x3D4, 0x0C), out(0x3D5, 0x7E), out(0x3D4, 0x0D), out(0x3D5, 0x90)}));
    EXPECT_EQ(display_geometry.visible_page, 1);
    expect_page(1, 1);
    // Page 0 is untouched: mode 13h cleared it.
    EXPECT_EQ(emupc::plane_byte(2, 100), 0);

    fill_frame(2);
    emupc::clear_recording();
    present_frame();
    EXPECT_EQ(trace(emupc::recorded_accesses()),
              trace({outw(0x3C4, 0x0102), outw(0x3C4, 0x0202), outw(0x3C4, 0x0402), outw(0x3C4, 0x0802),
                     out(0x3D4, 0x0C), out(0x3D5, 0x00), out(0x3D4, 0x0D), out(0x3D5, 0x00)}));
    EXPECT_EQ(display_geometry.visible_page, 0);
    expect_page(0, 2);
    expect_page(1, 1);
    // Nothing beyond the two pages.
    for (std::uint32_t offset = 64800; offset < emupc::plane_size; ++offset)
        for (int plane = 0; plane < 4; ++plane)
            ASSERT_EQ(emupc::plane_byte(plane, offset), 0) << plane << ":" << offset;

    // The screen shows the frame last presented, pixel for pixel.
    const emupc::Picture picture = emupc::screen_picture();
    ASSERT_EQ(picture.indexes.size(), 360u * 360u);
    int wrong = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 360; ++x)
            wrong += picture.indexes[static_cast<std::size_t>(y * 360 + x)] != pattern_pixel(x, y, 2);
    EXPECT_EQ(wrong, 0);
}

TEST_F(DisplayPorts, PlotVisibleDrawsIntoThePageOnScreen) {
    init_display();
    emupc::start_recording();
    plot_visible(5, 7, 0xA7);
    EXPECT_EQ(trace(emupc::recorded_accesses()), trace({out(0x3C4, 0x02), out(0x3C5, 0x02)}));
    EXPECT_EQ(emupc::plane_byte(1, 7 * 90 + 1), 0xA7);

    clear_frame(0);
    present_frame();
    emupc::clear_recording();
    plot_visible(5, 7, 0x3C);
    plot_visible(359, 359, 0x11);
    plot_visible(0, 0, 0x22);
    EXPECT_EQ(trace(emupc::recorded_accesses()),
              trace({out(0x3C4, 0x02), out(0x3C5, 0x02), out(0x3C4, 0x02), out(0x3C5, 0x08), out(0x3C4, 0x02),
                     out(0x3C5, 0x01)}));
    EXPECT_EQ(emupc::plane_byte(1, 33031), 0x3C);
    EXPECT_EQ(emupc::plane_byte(3, 32400 + 359 * 90 + 89), 0x11);
    EXPECT_EQ(emupc::plane_byte(0, 32400), 0x22);
    // Page 0 keeps the pixel drawn before the flip.
    EXPECT_EQ(emupc::plane_byte(1, 631), 0xA7);
    const emupc::Picture picture = emupc::screen_picture();
    EXPECT_EQ(picture.indexes[7 * 360 + 5], 0x3C);
    EXPECT_EQ(picture.indexes[359 * 360 + 359], 0x11);
}

TEST_F(DisplayPorts, UploadPaletteWaitsForOneRetraceStartThenSendsAllEntries) {
    init_display();
    Palette palette;
    for (int i = 0; i < 768; ++i)
        reinterpret_cast<std::uint8_t*>(&palette)[i] = static_cast<std::uint8_t>((i * 5 + i / 3) % 64);
    emupc::start_recording();
    EXPECT_EQ(upload_palette(&palette), -1);
    const std::vector<Access>& got = emupc::recorded_accesses();

    std::size_t reads = 0;
    while (reads < got.size() && got[reads].kind == AccessKind::in_byte) {
        ASSERT_EQ(got[reads].port, 0x3DA);
        ++reads;
    }
    ASSERT_GE(reads, 2u);
    // The reads end at the first set retrace bit after a clear one, and no earlier
    // start of a retrace was taken.
    EXPECT_TRUE(got[reads - 1].value & 0x08);
    EXPECT_FALSE(got[reads - 2].value & 0x08);
    bool seen_clear = false;
    for (std::size_t i = 0; i + 1 < reads; ++i) {
        if (!(got[i].value & 0x08))
            seen_clear = true;
        else
            EXPECT_FALSE(seen_clear) << "a retrace began at read " << i;
    }

    std::vector<Access> want = {out(0x3C8, 0)};
    for (int i = 0; i < 768; ++i)
        want.push_back(out(0x3C9, reinterpret_cast<const std::uint8_t*>(&palette)[i]));
    EXPECT_EQ(trace(std::vector<Access>(got.begin() + static_cast<long>(reads), got.end())), trace(want));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(emupc::dac_value(i, 0), palette.colors[i].red);
        EXPECT_EQ(emupc::dac_value(i, 2), palette.colors[i].blue);
    }
}

// A retrace already under way when the upload begins is let run out: the DAC is written
// only at the start of the next one.
TEST_F(DisplayPorts, UploadStartedDuringARetraceWaitsForTheNextOne) {
    init_display();
    while (!(port_in_byte(0x3DA) & 0x08)) {
    }
    Palette palette{};
    emupc::start_recording();
    upload_palette(&palette);
    const std::vector<Access>& got = emupc::recorded_accesses();
    std::vector<int> retrace_bits;
    for (const Access& a : got) {
        if (a.kind != AccessKind::in_byte)
            break;
        retrace_bits.push_back(a.value & 0x08 ? 1 : 0);
    }
    // Set while the old retrace lasts, clear after it, set again at the new one.
    ASSERT_GE(retrace_bits.size(), 3u);
    EXPECT_EQ(retrace_bits.front(), 1);
    EXPECT_EQ(retrace_bits.back(), 1);
    EXPECT_NE(std::find(retrace_bits.begin(), retrace_bits.end(), 0), retrace_bits.end());
    ASSERT_GT(got.size(), retrace_bits.size());
    EXPECT_EQ(got[retrace_bits.size()], out(0x3C8, 0));
}

// The mode that was on at start comes back, whichever it was: here 13h, not the usual 03h.
TEST_F(DisplayPorts, CloseDisplayRestoresTheModeItFound) {
    bios_set_video_mode(0x13);
    init_display();
    emupc::start_recording();
    EXPECT_EQ(close_display(), -1);
    const std::vector<Access>& got = emupc::recorded_accesses();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (Access{AccessKind::bios_set, 0, 0x13}));
    EXPECT_EQ(emupc::current_mode(), 0x13);
}

}  // namespace
