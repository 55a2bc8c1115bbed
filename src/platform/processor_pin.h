// Threads that share one job out kept each on a processor of its own. Some
// systems' schedulers pack a process's threads onto one processor while the
// others idle, for hundreds of milliseconds (measured here: two threads of
// a 2-processor mask ran one after the other); a job of a fraction of a
// second would then gain nothing from its helpers. A pin holds the calling
// thread on one processor while it lives, and gives back the processors it
// had when it ends.
#pragma once

#include <cstddef>
#include <vector>

namespace plyswap::platform {

// The processors the process may run on, as the system numbers them, read
// once, at the first call (before any thread is pinned: a thread started by
// a pinned one has that one processor alone), and given from the one the
// caller was running on, so that jobs do not all crowd the first; none when
// they cannot be read.
const std::vector<int>& processor_ids();

class ProcessorPin {
public:
    // Pins the calling thread to `processor`; nothing when the system
    // refuses or `processor` is negative.
    explicit ProcessorPin(int processor);
    ~ProcessorPin();
    ProcessorPin(const ProcessorPin&) = delete;
    ProcessorPin& operator=(const ProcessorPin&) = delete;

    bool pinned() const { return pinned_; }

private:
    // The thread's processors before, as the system's set of them.
    alignas(8) unsigned char before_[128];
    bool pinned_ = false;
};

// The processor for the `index`-th thread of a job of `threads` sharing
// `ids`: its own while there are as many, round them again past that; -1
// (none) for a job of one thread or when the processors are not known.
int processor_for(const std::vector<int>& ids, std::size_t threads, std::size_t index);

}  // namespace plyswap::platform
