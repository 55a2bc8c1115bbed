// The headless runner's file system: the real one, with one seam for
// scripts. Once armed, the next write of more than one byte (a block of the
// conversion) stops before it starts until the runner releases it, so a
// script can act at a known point inside a conversion.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/file.h"

namespace plyswap::headless {

class HoldingFileSystem final : public platform::FileSystem {
public:
    explicit HoldingFileSystem(platform::FileSystem& real) : real_(real) {}

    platform::OpenResult open(const std::string& name, platform::FileAccess access) override;

    // Makes the next block write wait until release().
    void arm();
    // Waits until an armed write is waiting; false if none did by `deadline`.
    bool wait_until_reached(std::chrono::steady_clock::time_point deadline);
    void release();

    // Called by the files' handles before every write.
    void before_write(std::size_t bytes);

private:
    enum class State { idle, armed, reached };

    platform::FileSystem& real_;
    std::mutex lock_;
    std::condition_variable changed_;
    State state_ = State::idle;
};

}  // namespace plyswap::headless
