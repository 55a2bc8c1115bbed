/*
 * Wraps each file opened through it so that writes pass a gate before reaching the real file,
 * while reads go straight through. The gate moves from idle to armed by arm(), to reached by the
 * writing thread, and back to idle by release(), all under one lock. The writer and the waiting
 * runner share one condition variable.
 */
#include "app/headless/holding_file_system.h"

#include <memory>

namespace plyswap::headless {

namespace {

class HoldingFile final : public platform::FileHandle {
public:
    HoldingFile(std::unique_ptr<platform::FileHandle> real, HoldingFileSystem& owner)
        : real_(std::move(real)), owner_(owner) {}

    platform::Transfer read_at(std::int64_t offset, std::span<std::uint8_t> buffer) override {
        return real_->read_at(offset, buffer);
    }
    platform::Transfer write_at(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
        owner_.before_write(bytes.size());
        return real_->write_at(offset, bytes);
    }
    platform::FileIdentity identity() const override { return real_->identity(); }

private:
    std::unique_ptr<platform::FileHandle> real_;
    // Kept by reference, so the file system must outlive every handle it gave out.
    HoldingFileSystem& owner_;
};

}  // namespace

platform::OpenResult HoldingFileSystem::open(const std::string& name, platform::FileAccess access) {
    platform::OpenResult result = real_.open(name, access);
    if (result.handle) {
        result.handle = std::make_unique<HoldingFile>(std::move(result.handle), *this);
    }
    return result;
}

void HoldingFileSystem::arm() {
    const std::lock_guard<std::mutex> guard(lock_);
    state_ = State::armed;
}

bool HoldingFileSystem::wait_until_reached(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_until(guard, deadline, [this] { return state_ == State::reached; });
}

void HoldingFileSystem::release() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Releasing before any write arrived simply disarms the gate.
        state_ = State::idle;
    }
    changed_.notify_all();
}

void HoldingFileSystem::before_write(std::size_t bytes) {
    std::unique_lock<std::mutex> guard(lock_);
    // A one-byte write passes and leaves the gate armed. Once a larger one has set it to reached,
    // further writes pass too, so one arm() holds one write.
    if (state_ != State::armed || bytes <= 1) {
        return;
    }
    state_ = State::reached;
    changed_.notify_all();
    changed_.wait(guard, [this] { return state_ != State::reached; });
}

}  // namespace plyswap::headless
