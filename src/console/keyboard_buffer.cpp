#include "console/keyboard_buffer.h"

namespace plyswap::console {

namespace {
std::uint8_t next_slot(std::uint8_t index) {
    return static_cast<std::uint8_t>((index + 1) % KeyboardBuffer::slots);
}
}  // namespace

// Only the window thread moves the write index and only the program thread
// the read index, so each side reads its own index relaxed. The release store
// of an index publishes the bytes written (or the slot freed) before it; the
// acquire load of the other side's index makes them visible.

bool KeyboardBuffer::push(KeyEntry entry) {
    const std::uint8_t write = write_index_.load(std::memory_order_relaxed);
    const std::uint8_t next = next_slot(write);
    if (next == read_index_.load(std::memory_order_acquire)) {
        return false;  // one slot always stays free: full
    }
    bytes_[write * 2].store(entry.character, std::memory_order_relaxed);
    bytes_[write * 2 + 1].store(entry.scan, std::memory_order_relaxed);
    write_index_.store(next, std::memory_order_release);
    return true;
}

std::optional<KeyEntry> KeyboardBuffer::pop() {
    const std::uint8_t read = read_index_.load(std::memory_order_relaxed);
    if (read == write_index_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    const KeyEntry entry{bytes_[read * 2].load(std::memory_order_relaxed),
                         bytes_[read * 2 + 1].load(std::memory_order_relaxed)};
    read_index_.store(next_slot(read), std::memory_order_release);
    return entry;
}

bool KeyboardBuffer::empty() const {
    return read_index_.load(std::memory_order_acquire) ==
           write_index_.load(std::memory_order_acquire);
}

values::TextString read_key(KeyboardBuffer& buffer, runtime::Runtime& runtime,
                            platform::Clock& clock) {
    if (runtime.error_pending()) {
        return {};
    }
    clock.sleep_ms(0);
    const std::optional<KeyEntry> entry = buffer.pop();
    if (!entry) {
        return {};
    }
    // A character code stands alone; 0 with a scan code is an extended key.
    // An entry of two zeros still reads as the one-byte key 0.
    if (entry->character != 0 || entry->scan == 0) {
        return values::TextString(1, static_cast<char>(entry->character));
    }
    return values::TextString{'\0', static_cast<char>(entry->scan)};
}

}  // namespace plyswap::console
