// The DOS keyboard: the queue, the keystroke script, ended input and an unattended run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { emupc::reset(); }
    // A failed assertion here ends this helper but not the test that called it; the script and the
    // reason are printed to explain what follows.
    static void install(const std::string& script) {
        std::string why;
        ASSERT_TRUE(emupc::set_key_script(script, &why)) << script << ": " << why;
    }
};

TEST_F(Keyboard, PendingDoesNotConsumeAndReadDoes) {
    emupc::queue_key('x');
    EXPECT_EQ(key_pending(), -1);
    EXPECT_EQ(key_pending(), -1);
    EXPECT_EQ(emupc::queued_keys(), 1u);
    EXPECT_EQ(read_key(), 'x');
    EXPECT_EQ(key_pending(), 0);
    // Three checks and one read. Checks and reads share one count, by which scripts are timed;
    // queue_key and queued_keys do not add to it.
    EXPECT_EQ(emupc::keyboard_calls(), 4);
}

TEST_F(Keyboard, EndedInputNeverWaits) {
    EXPECT_EQ(key_pending(), 0);
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 0);
}

// Nobody is at an unattended PC: neither what waits nor what a script still holds comes.
TEST_F(Keyboard, UnattendedRunGetsNoKeystroke) {
    // One keystroke that is waiting from the start and one due at the second call, so that both
    // kinds are seen to be withheld.
    install("0:a,2:b");
    run_unattended();
    EXPECT_EQ(key_pending(), 0);
    EXPECT_EQ(key_pending(), 0);
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 0);
}

TEST_F(Keyboard, QueueHoldsFifteenKeystrokesInOrder) {
    // Twenty keys from a to t meet room for fifteen: a to o stay and the last five are lost, as
    // when a PC's keyboard buffer is full.
    for (int i = 0; i < 20; ++i) emupc::queue_key(static_cast<std::uint8_t>('a' + i));
    EXPECT_EQ(emupc::queued_keys(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(read_key(), 'a' + i);
    EXPECT_EQ(read_key(), 0);
}

TEST_F(Keyboard, ZeroIsWaitingAtStart) {
    install("0");
    EXPECT_EQ(emupc::queued_keys(), 1u);
    EXPECT_EQ(key_pending(), -1);
    // An item without a character stands for Enter, 13.
    EXPECT_EQ(read_key(), 13);
    EXPECT_EQ(key_pending(), 0);
}

// Result of each call in a run of key_pending calls: -1 or 0.
std::vector<int> pending_calls(int count) {
    std::vector<int> results;
    for (int i = 0; i < count; ++i) results.push_back(key_pending());
    return results;
}

TEST_F(Keyboard, KeystrokeEntersJustBeforeTheNthCall) {
    install("3");
    // The key comes in before the third call is answered, so that call already sees it, and it
    // goes on waiting because checks do not take it.
    EXPECT_EQ(pending_calls(5), (std::vector<int>{0, 0, -1, -1, -1}));
    EXPECT_EQ(read_key(), 13);
    EXPECT_EQ(key_pending(), 0);
}

TEST_F(Keyboard, ScriptWithCharactersAndDefaults) {
    install("2:a,5");
    EXPECT_EQ(key_pending(), 0);   // call 1
    EXPECT_EQ(key_pending(), -1);  // call 2: 'a' arrives
    // Reads count as calls too. Without this one in the count, Enter would arrive one check later
    // than the comments below say.
    EXPECT_EQ(read_key(), 'a');    // call 3
    EXPECT_EQ(key_pending(), 0);   // call 4
    EXPECT_EQ(key_pending(), -1);  // call 5: Enter arrives
    EXPECT_EQ(read_key(), 13);
    EXPECT_EQ(read_key(), 0) << "no keystroke left: ended input";
    EXPECT_EQ(key_pending(), 0);
}

TEST_F(Keyboard, ReadKeyTakesTheNextScriptedKeystrokeAtOnce) {
    install("100:q,200:r");
    // A read on an empty queue does not wait for call 100: it takes the next keystroke of the
    // script early and still counts as one call.
    EXPECT_EQ(read_key(), 'q');
    EXPECT_EQ(emupc::keyboard_calls(), 1);
    EXPECT_EQ(read_key(), 'r');
    EXPECT_EQ(read_key(), 0);
}

TEST_F(Keyboard, ItemsMayComeInAnyOrderAndShareACall) {
    // The item 2:, gives a comma as the character, and the comma after it separates the items.
    // Keys of the same call keep the order in which the script names them: a before the comma, b
    // before c.
    install("4:b,2:a,2:,,4:c");
    EXPECT_EQ(pending_calls(2), (std::vector<int>{0, -1}));
    EXPECT_EQ(emupc::queued_keys(), 2u);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), ',');
    EXPECT_EQ(key_pending(), -1);  // call 5: b and c arrived at call 4
    EXPECT_EQ(read_key(), 'b');
    EXPECT_EQ(read_key(), 'c');
}

// A key that gives no character is read as DOS gives it: 0, then its scan code.
TEST_F(Keyboard, NamedKeysArriveAsZeroAndTheirScanCode) {
    install("2:PageDown,2:x,4:pageup,5:F12,5:,");
    EXPECT_EQ(pending_calls(2), (std::vector<int>{0, -1}));
    // Three queue places for two keys: Page Down takes two, for its 0 and its scan code, and x
    // takes one.
    EXPECT_EQ(emupc::queued_keys(), 3u);
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 0x51);
    EXPECT_EQ(read_key(), 'x');
    EXPECT_EQ(read_key(), 0) << "call 6: Page Up, in any case, came at call 4";
    EXPECT_EQ(read_key(), 0x49);
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 0x86);
    EXPECT_EQ(read_key(), ',');
}

TEST_F(Keyboard, MalformedScriptsAreRefusedAndNothingInstalled) {
    // A script that must outlive all the refusals below. Its z also differs from the Enter that
    // several of the refused scripts would bring at call 1 if their good items were installed.
    install("1:z");
    struct Case {
        const char* script;
        const char* why;
    };
    // One bad item refuses the whole script, and the reason quotes that item as written, spaces
    // included. Spaces are not skipped, PgDn is not a known name, and a number too large to hold
    // is refused, not wrapped.
    const Case cases[] = {
        {"3x", "'3x' is not N, N:C or N:KEY"},
        {"x", "'x' is not N, N:C or N:KEY"},
        {"-1", "'-1' is not N, N:C or N:KEY"},
        {"2:ab", "'2:ab' is not N, N:C or N:KEY"},
        {"1,2:PgDn,3", "'2:PgDn' is not N, N:C or N:KEY"},
        {"2:Page Down", "'2:Page Down' is not N, N:C or N:KEY"},
        {"1,2:", "'2:' is not N, N:C or N:KEY"},
        {"1, 2", "' 2' is not N, N:C or N:KEY"},
        {"1,,2", "empty item in '1,,2'"},
        {"1,", "empty item in '1,'"},
        {"", "empty item in ''"},
        {"99999999999999999999", "'99999999999999999999' is not N, N:C or N:KEY"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(emupc::set_key_script(c.script, &why)) << c.script;
        EXPECT_EQ(why, c.why) << c.script;
    }
    // This is still call 1, when z is due, so the refused scripts have not moved the count either.
    EXPECT_EQ(key_pending(), -1) << "the earlier script is still there";
    EXPECT_EQ(read_key(), 'z');
}

}  // namespace
