// The run of mapview as its entry makes it: frames until a keystroke waits, which is left
// queued; the mode restored; problems told after that; -1 for exit status 255.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/vga_ports.h"
#include "emupc/emupc_testing.h"
#include "display/map_data.h"
#include "viewer/shade_map_viewer.h"
#include "viewer_test_support.h"

namespace {

using RunTest = ViewerTest;

// BIOS mode 3, the 80 by 25 colour text mode. The viewer has to find it at the start and put it
// back at the end.
constexpr std::uint8_t text_mode = 0x03;

// Gives the answer of each keyboard check in the order made: 0xFF when a keystroke waits, 0x00
// when none does. The number of answers therefore shows how many times the run looked at the
// keyboard.
std::vector<std::uint16_t> key_checks() {
    std::vector<std::uint16_t> replies;
    for (const emupc::Access& access : emupc::recorded_accesses()) {
        EXPECT_NE(access.kind, emupc::AccessKind::key_read) << "the viewer never reads a keystroke";
        if (access.kind == emupc::AccessKind::key_check)
            replies.push_back(access.value);
    }
    return replies;
}

// A write to either port counts, so selecting an entry without sending a colour is noticed too.
bool dac_written() {
    for (const emupc::Access& access : emupc::recorded_accesses())
        if (access.kind == emupc::AccessKind::out_byte &&
            (access.port == dac_write_index_port || access.port == dac_data_port))
            return true;
    return false;
}

// Runs mapview's entry with recording on; what it printed on standard error in *errors.
int run_recorded(std::string* errors) {
    // Recording and capture start just before the entry is called and end after it returns, so its
    // first BIOS call and any message printed after the mode change are both included.
    emupc::start_recording();
    testing::internal::CaptureStderr();
    const int result = run_mapview();
    *errors = testing::internal::GetCapturedStderr();
    emupc::stop_recording();
    return result;
}

// Reading the mode must be the very first access and setting it the very last, so nothing may
// touch the emulated PC after the text screen is back. The ASSERT leaves only this function, and
// the calling test goes on.
void expect_mode_restored() {
    const std::vector<emupc::Access>& accesses = emupc::recorded_accesses();
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(accesses.front(), (emupc::Access{emupc::AccessKind::bios_get, 0, text_mode}));
    EXPECT_EQ(accesses.back(), (emupc::Access{emupc::AccessKind::bios_set, 0, text_mode}));
    EXPECT_EQ(emupc::current_mode(), text_mode);
}

TEST_F(RunTest, KeystrokeWaitingAtStartEndsTheRunAtOnce) {
    write_file("PALETTE.MAP", to_text(many_colored_file(16, 3)));
    emupc::queue_key('q');
    std::string errors;

    const int result = run_recorded(&errors);

    EXPECT_EQ(result, -1);
    // An exit status keeps the low eight bits of the result: -1 & 0xFF is 255.
    EXPECT_EQ(result & 0xFF, 255);
    // A single check that answers 0xFF means the run ended at its first look at the keyboard.
    EXPECT_EQ(key_checks(), std::vector<std::uint16_t>{0xFF});
    EXPECT_EQ(emupc::queued_keys(), 1u);
    expect_mode_restored();
    EXPECT_EQ(errors, "");
}

TEST_F(RunTest, DrawsFramesUntilAKeystrokeWaits) {
    write_file("PALETTE.MAP", to_text(many_colored_file(16, 3)));
    std::string why;
    ASSERT_TRUE(emupc::set_key_script("3", &why)) << why;
    std::string errors;

    EXPECT_EQ(run_recorded(&errors), -1);

    // With the script "3" the keystroke turns up at the third check: two answers of none, then one
    // that ends the run.
    EXPECT_EQ(key_checks(), (std::vector<std::uint16_t>{0x00, 0x00, 0xFF}));
    EXPECT_EQ(emupc::queued_keys(), 1u);
    EXPECT_TRUE(dac_written());
    expect_mode_restored();
    EXPECT_EQ(loaded_shade_maps.maps, nullptr) << "released at the end";
    EXPECT_EQ(errors, "");
}

TEST_F(RunTest, WithoutPaletteMapRunsOnAndSaysSoOnceTheTextModeIsBack) {
    write_blend_table(3);
    std::string why;
    ASSERT_TRUE(emupc::set_key_script("3", &why)) << why;
    std::string errors;

    EXPECT_EQ(run_recorded(&errors), -1);

    // The same three checks as with a palette: a missing file does not shorten the run.
    EXPECT_EQ(key_checks().size(), 3u);
    EXPECT_FALSE(dac_written());
    expect_mode_restored();
    EXPECT_EQ(errors, "mapview: PALETTE.MAP: not found in the current directory.\n");
}

TEST_F(RunTest, DamagedFileIsToldOnOneLineOfStandardError) {
    // A colour count of 300 is more than the 256 entries the palette can hold.
    write_file("PALETTE.MAP", "300 1\n");
    std::string why;
    ASSERT_TRUE(emupc::set_key_script("2", &why)) << why;
    std::string errors;

    EXPECT_EQ(run_recorded(&errors), -1);

    // rfind with position 0 matches only at the very start. This check also rules out an empty
    // text, for which the next one would pass, because npos equals 0 - 1 in std::size_t.
    EXPECT_EQ(errors.rfind("mapview: PALETTE.MAP: ", 0), 0u) << errors;
    // The first line end is the last character, so there is exactly one line.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    expect_mode_restored();
}

}  // namespace
