/*
 * Checks how read_key turns buffered key pairs into strings, with read() handing it the fixture's
 * runtime and clock so that errors and sleeps can be followed through rig_.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "support/fake_platform.h"

namespace plyswap::console {
namespace {

class ReadKeyTest : public ::testing::Test {
protected:
    values::TextString read() { return read_key(buffer_, rig_.runtime, rig_.clock); }

    testing::TestRuntime rig_;
    KeyboardBuffer buffer_;
};

TEST_F(ReadKeyTest, GivesOneByteForACharacterAndTwoForAnExtendedKey) {
    buffer_.push({'q', 0x10});
    buffer_.push({0, 0x4B});  // Left
    buffer_.push({0, 0});
    buffer_.push({200, 0});

    EXPECT_EQ(read(), "q");
    EXPECT_EQ(read(), std::string("\x00\x4B", 2));
    EXPECT_EQ(read(), std::string(1, '\0'));  // two zero bytes read as the key 0
    EXPECT_EQ(read(), "\xC8");
    EXPECT_EQ(read(), "");
}

TEST_F(ReadKeyTest, YieldsTheProcessorWithoutWaiting) {
    buffer_.push({'q', 0x10});
    read();
    read();
    // One read finds a key and the other an empty buffer, and both sleep once for 0 ms.
    EXPECT_EQ(rig_.clock.sleeps(), 2u);
    EXPECT_EQ(rig_.clock.total_ms(), 0u);
}

TEST_F(ReadKeyTest, LeavesKeysWaitingWhileAnErrorIsPending) {
    buffer_.push({'q', 0x10});
    rig_.box.set_default_answer(platform::BoxAnswer::yes);
    rig_.runtime.raise_error(53);

    EXPECT_EQ(read(), "");
    // An empty result could also mean a lost key, so the buffer is checked as well.
    EXPECT_FALSE(buffer_.empty());

    rig_.runtime.check_statement(1);  // Yes clears the error
    EXPECT_EQ(read(), "q");
}

}  // namespace
}  // namespace plyswap::console
