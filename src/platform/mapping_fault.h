// Reads of a mapped file that the file no longer holds (it was cut short
// after it was mapped) raise SIGBUS. A mapping registered here instead reads
// as zeros from the page that faulted to its end, and remembers that it
// did, so the reader can end that file cleanly, on any thread, without
// jumping out of the code that was reading. An address outside every
// registered mapping keeps the default action.
#pragma once

#include <cstddef>

namespace plyswap::platform {

// A slot in the table of guarded mappings; -1 when the table is full (the
// file is then read without a mapping).
int guard_mapping(const void* begin, std::size_t length);
void unguard_mapping(int slot);
// Whether a read of the slot's mapping has faulted since it was guarded.
bool mapping_faulted(int slot);

}  // namespace plyswap::platform
