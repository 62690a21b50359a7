// Recording of accesses and their trace lines.
#include <gtest/gtest.h>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"

namespace {

using emupc::Access;
using emupc::AccessKind;

class Recording : public ::testing::Test {
protected:
    // The recorder is shared by the whole process, so each test resets it in case an earlier one
    // left records behind.
    void SetUp() override { emupc::reset(); }
};

TEST_F(Recording, IsOffUntilStartedAndKeepsEveryAccessInOrder) {
    // Made before the start, so it must not show up in the list, just like the one after the stop.
    port_out_byte(0x3C8, 0);
    EXPECT_TRUE(emupc::recorded_accesses().empty());
    emupc::start_recording();
    port_out_byte(0x3C4, 0x02);
    port_out_word(0x3C4, 0x0F02);
    // The status byte depends on the state of the emulated display, so the test keeps what it read
    // and expects that value in the record.
    const std::uint8_t status = port_in_byte(0x3DA);
    bios_get_video_mode();
    bios_set_video_mode(0x13);
    // Queuing a key is the test's own act and leaves no record; the checks and the read after it
    // do.
    emupc::queue_key(13);
    key_pending();
    read_key();
    key_pending();
    memory_write_byte(video_memory, 1);  // stores are not accesses of the record
    emupc::stop_recording();
    port_out_byte(0x3C8, 0);
    // Eight records in the order of the calls. A key check is kept as a byte, so the -1 for a
    // waiting key stands as FFh. Stopping has left the list readable.
    const std::vector<Access> expected = {
        {AccessKind::out_byte, 0x3C4, 0x02}, {AccessKind::out_word, 0x3C4, 0x0F02},
        {AccessKind::in_byte, 0x3DA, status}, {AccessKind::bios_get, 0, 0x03},
        {AccessKind::bios_set, 0, 0x13},      {AccessKind::key_check, 0, 0xFF},
        {AccessKind::key_read, 0, 0x0D},      {AccessKind::key_check, 0, 0x00},
    };
    EXPECT_EQ(emupc::recorded_accesses(), expected);
    emupc::clear_recording();
    EXPECT_TRUE(emupc::recorded_accesses().empty());
}

TEST_F(Recording, ResetTurnsRecordingOffAndEmptiesIt) {
    emupc::start_recording();
    port_out_byte(0x3C8, 0);
    emupc::reset();
    EXPECT_TRUE(emupc::recorded_accesses().empty());
    // Shows that recording is off and not merely emptied: were it still on, this access would be
    // in the list.
    port_out_byte(0x3C8, 0);
    EXPECT_TRUE(emupc::recorded_accesses().empty());
}

TEST(TraceLine, EveryKindInUpperCaseHex) {
    struct Case {
        Access access;
        const char* line;
    };
    // The value has two digits, or four for a word write, with leading zeros. Lines of BIOS and
    // keyboard accesses leave out the port, which is 0 in their records.
    const Case cases[] = {
        {{AccessKind::out_byte, 0x3C4, 0x02}, "out 3C4 02"},
        {{AccessKind::out_byte, 0x3C9, 0xAB}, "out 3C9 AB"},
        {{AccessKind::out_word, 0x3C4, 0x0F02}, "outw 3C4 0F02"},
        {{AccessKind::in_byte, 0x3DA, 0x09}, "in 3DA 09"},
        {{AccessKind::bios_get, 0, 0x03}, "bios get 03"},
        {{AccessKind::bios_set, 0, 0x13}, "bios set 13"},
        {{AccessKind::key_check, 0, 0x00}, "key check 00"},
        {{AccessKind::key_check, 0, 0xFF}, "key check FF"},
        {{AccessKind::key_read, 0, 0x0D}, "key read 0D"},
    };
    for (const Case& c : cases) EXPECT_EQ(emupc::trace_line(c.access), c.line);
}

}  // namespace
