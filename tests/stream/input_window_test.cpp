// A window reading a mapped file in place against one reading it by reads:
// the same steps give the same bytes held, offsets and ends, a full window
// filled again included, and so do taking bytes around it, putting them
// back and going back to an offset.
#include "stream/input_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor_stream.h"

namespace plyswap::stream {
namespace {

constexpr std::size_t file_bytes = 300000;  // not a whole number of windows
constexpr std::size_t window_bytes = 4096;

// A file of numbered bytes, opened twice: each window reads its own
// descriptor.
std::pair<int, int> numbered_file() {
    char name[] = "/tmp/plyswap-window-XXXXXX";
    const int fd = ::mkstemp(name);
    std::vector<std::uint8_t> bytes(file_bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 % 253);
    }
    const bool written =
        fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const int again = written ? ::open(name, O_RDONLY) : -1;
    ::unlink(name);
    if (fd >= 0) {
        ::lseek(fd, 0, SEEK_SET);
    }
    return {written ? fd : -1, again};
}

struct Step {
    const char* name;
    std::function<void(InputWindow&)> act;
};

std::string state(const InputWindow& window) {
    const auto held = window.bytes();
    return "offset " + std::to_string(window.offset()) + " held " + std::to_string(held.size()) +
           (window.ended() ? " ended" : "") + " bytes " +
           std::string(reinterpret_cast<const char*>(held.data()), held.size());
}

TEST(InputWindowInPlace, GivesWhatAWindowOfReadsGives) {
    const auto [fd, other_fd] = numbered_file();
    ASSERT_GE(fd, 0);
    ASSERT_GE(other_fd, 0);
    platform::DescriptorInput by_reads_input(fd);
    platform::DescriptorInput mapped_input(other_fd);
    InputWindow by_reads(by_reads_input, window_bytes);
    InputWindow mapped(mapped_input, window_bytes);
    ASSERT_TRUE(by_reads.rewind_to(0));
    mapped.fill();  // some bytes read before, as a header is
    ASSERT_TRUE(mapped.read_in_place());
    ASSERT_TRUE(mapped.rewind_to(0));

    std::vector<std::uint8_t> around(1000);
    const std::vector<Step> steps = {
        {"fill", [](InputWindow& w) { w.fill(); }},
        {"fill_when_full", [](InputWindow& w) { w.fill(); }},
        {"consume_some", [](InputWindow& w) { w.consume(1500); }},
        {"fill_behind_them", [](InputWindow& w) { w.fill(); }},
        {"ensure_more_than_held", [](InputWindow& w) { w.ensure(window_bytes - 3); }},
        {"consume_all", [](InputWindow& w) { w.consume(w.size()); }},
        {"read_around", [&around](InputWindow& w) { around.resize(w.read_around(around)); }},
        {"put_back_the_last_part",
         [&around](InputWindow& w) {
             w.put_back(std::span<const std::uint8_t>(around).last(400));
         }},
        {"rewind_near_the_end", [](InputWindow& w) { w.rewind_to(file_bytes - 5000); }},
        {"fill_to_the_end",
         [](InputWindow& w) {
             while (w.fill()) {
                 w.consume(std::min<std::size_t>(w.size(), 3000));
             }
         }},
        {"consume_the_rest_and_fill", [](InputWindow& w) {
             w.consume(w.size());
             w.fill();
         }}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<std::uint8_t> around_before = around;
        step.act(by_reads);
        std::vector<std::uint8_t> around_by_reads = around;
        around = around_before;
        step.act(mapped);
        EXPECT_EQ(around, around_by_reads);
        EXPECT_EQ(state(mapped), state(by_reads));
    }
    EXPECT_TRUE(mapped.ended());
    EXPECT_FALSE(mapped.failure().has_value());
    ::close(fd);
    ::close(other_fd);
}

}  // namespace
}  // namespace plyswap::stream
