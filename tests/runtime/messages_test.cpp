/*
 * Checks the text that error_message gives for each listed code, and the one fallback text for
 * codes that have none.
 */
#include "runtime/messages.h"

#include <gtest/gtest.h>

namespace plyswap::runtime {
namespace {

TEST(MessagesTest, EveryRaisedCodeHasItsMessage) {
    const struct {
        std::int32_t code;
        std::string_view message;
    } table[] = {
        {5, "Illegal function call"},    {6, "Overflow"},
        {52, "Bad file name or number"}, {53, "File not found"},
        {54, "Bad file mode"},           {55, "File already open"},
        {63, "Bad record number"},       {64, "Bad file name"},
        {68, "Device unavailable"},      {70, "Permission denied"},
        {75, "Path/File access error"},  {76, "Path not found"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(error_message(row.code), row.message);
    }
}

// 11 and 257 belong here although raise_error shows boxes for them: runtime_test.cpp expects other
// texts there, which do not come from this lookup. A negative code must fall back as well.
TEST(MessagesTest, CodesWithoutARowAreUnprintable) {
    for (const std::int32_t code : {0, 1, 7, 11, 15, 51, 56, 77, 257, -52}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(error_message(code), "Unprintable error");
    }
}

}  // namespace
}  // namespace plyswap::runtime
