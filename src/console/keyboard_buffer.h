// The keyboard buffer: a ring of 16 two-byte key entries (character code,
// scan code) between the window thread, which writes, and the program
// thread, which reads. One slot always stays free, so at most 15 keys wait.
// Lock-free: each side stores both bytes before moving its own index, and
// each index is one byte written in one store.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "runtime/runtime.h"
#include "values/text.h"

namespace plyswap::console {

struct KeyEntry {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
};

class KeyboardBuffer {
public:
    static constexpr int slots = 16;

    // Stores an entry; a full ring drops it silently and returns false.
    bool push(KeyEntry entry);
    // Takes the oldest entry, if any.
    std::optional<KeyEntry> pop();
    bool empty() const;

private:
    std::array<std::atomic<std::uint8_t>, slots * 2> bytes_{};
    std::atomic<std::uint8_t> read_index_{0};
    std::atomic<std::uint8_t> write_index_{0};
};

// Takes one key without waiting: the empty text when none waits (or an error
// is pending), a one-byte text for a character code, or 0x00 and the scan
// code for an extended key. Gives up the processor first, as every caller
// polls in a loop.
values::TextString read_key(KeyboardBuffer& buffer, runtime::Runtime& runtime,
                            platform::Clock& clock);

}  // namespace plyswap::console
