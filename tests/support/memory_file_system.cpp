/*
 * Keeps files as byte vectors in memory and logs each open, read, write and close, so a test can
 * inspect the sequence or make a step fail. Each operation passes through begin, which logs it and
 * asks fault_rule_; the caller then applies the fault. Names map to shared Storage, so handles and
 * linked names see each other's writes. begin and may_grow_to take no lock themselves: their
 * callers already hold it.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cerrno>

namespace plyswap::testing {

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

namespace {

// Refers to its file system even while being destroyed, so it must not outlive it. The storage is
// shared, so the bytes stay valid for as long as the handle does.
class MemoryFile final : public platform::FileHandle {
public:
    MemoryFile(MemoryFileSystem& owner, std::string name, platform::FileAccess access,
               std::shared_ptr<MemoryFileSystem::Storage> storage)
        : owner_(owner), name_(std::move(name)), access_(access), storage_(std::move(storage)) {}
    // Closing is recorded too, so tests can see which handle went when.
    ~MemoryFile() override {
        const std::lock_guard<std::mutex> guard(owner_.lock());
        // The fault rule is asked here too, but its answer is dropped: a close cannot fail.
        owner_.begin({FileOperation::Kind::close, name_, access_, 0, 0, 0});
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    platform::Transfer read_at(std::int64_t offset, std::span<std::uint8_t> buffer) override {
        const std::lock_guard<std::mutex> guard(owner_.lock());
        // Logged before the access check, so a refused read is on record too, and an injected
        // error comes before EBADF.
        const auto fault =
            owner_.begin({FileOperation::Kind::read, name_, access_, offset, buffer.size(), 0});
        if (fault && fault->error != 0) {
            return {0, fault->error};
        }
        if (access_ == platform::FileAccess::write_only) {
            return {0, EBADF};
        }
        const Bytes& bytes = storage_->bytes;
        // Reading 4 bytes at offset 8 of a 10-byte file gives 2; at offset 10 it gives 0 with no
        // error.
        std::int64_t available =
            offset >= static_cast<std::int64_t>(bytes.size())
                ? 0
                : std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()) - offset,
                                         static_cast<std::int64_t>(buffer.size()));
        if (fault) {
            // A fault without an error only shortens the transfer: short_count 3 turns a read of 8
            // bytes into a successful one of 3.
            available = std::min(available, fault->short_count);
        }
        std::copy_n(bytes.begin() + offset, available, buffer.begin());
        return {available, 0};
    }

    platform::Transfer write_at(std::int64_t offset, std::span<const std::uint8_t> data) override {
        const std::lock_guard<std::mutex> guard(owner_.lock());
        const auto fault =
            owner_.begin({FileOperation::Kind::write, name_, access_, offset, data.size(), 0});
        if (fault && fault->error != 0) {
            return {0, fault->error};
        }
        if (access_ == platform::FileAccess::read_only) {
            return {0, EBADF};
        }
        std::int64_t count = static_cast<std::int64_t>(data.size());
        if (fault) {
            count = std::min(count, fault->short_count);
        }
        Bytes& bytes = storage_->bytes;
        // Taken from the shortened count, so a short write grows the file only as far as the bytes
        // it stores.
        const auto end = static_cast<std::uint64_t>(offset + count);
        if (end > bytes.size()) {
            // The cap is checked only for growth, so overwriting existing bytes still works once
            // it is reached. A refused write stores nothing, not even the part that would fit.
            if (!owner_.may_grow_to(end)) {
                return {0, ENOSPC};
            }
            // A gap is filled with zeros: writing 2 bytes at offset 6 of a 4-byte file makes it 8
            // long, with bytes 4 and 5 zero.
            bytes.resize(static_cast<std::size_t>(end), 0);
        }
        std::copy_n(data.begin(), count, bytes.begin() + offset);
        return {count, 0};
    }

    // The number belongs to the storage, so handles opened under linked names have the same
    // identity.
    platform::FileIdentity identity() const override { return {1, storage_->inode}; }

private:
    MemoryFileSystem& owner_;
    std::string name_;
    platform::FileAccess access_;
    std::shared_ptr<MemoryFileSystem::Storage> storage_;
};

}  // namespace

std::optional<Fault> MemoryFileSystem::begin(FileOperation operation) {
    // Numbered from 0 in the order of the log, and set before the rule runs, so a rule can pick
    // out one operation by its index.
    operation.index = operations_.size();
    operations_.push_back(operation);
    return fault_rule_ ? fault_rule_(operation) : std::nullopt;
}

bool MemoryFileSystem::may_grow_to(std::uint64_t size) {
    if (size > size_cap_) {
        size_cap_reached_ = true;
        return false;
    }
    return true;
}

platform::OpenResult MemoryFileSystem::open(const std::string& name, platform::FileAccess access) {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto fault = begin({FileOperation::Kind::open, name, access, 0, 0, 0});
    if (fault && fault->error != 0) {
        return {nullptr, fault->error};
    }
    if (directories_.count(name) != 0) {
        return {nullptr, EISDIR};
    }
    // A missing file is created empty whatever the access; an existing one keeps its bytes.
    auto& storage = files_[name];
    if (!storage) {
        storage = std::make_shared<Storage>(Storage{{}, next_inode_++});
    }
    return {std::make_unique<MemoryFile>(*this, name, access, storage), 0};
}

void MemoryFileSystem::set_file(const std::string& name, Bytes bytes) {
    auto& storage = files_[name];
    if (!storage) {
        storage = std::make_shared<Storage>(Storage{{}, next_inode_++});
    }
    // Replaced within the same storage, so open handles and linked names see the new bytes and the
    // inode stays.
    storage->bytes = std::move(bytes);
}

bool MemoryFileSystem::exists(const std::string& name) const {
    return files_.count(name) != 0;
}

Bytes MemoryFileSystem::file(const std::string& name) const {
    const auto found = files_.find(name);
    // An unknown name gives the same result as an empty file; exists() tells them apart.
    return found == files_.end() ? Bytes{} : found->second->bytes;
}

void MemoryFileSystem::link(const std::string& alias, const std::string& name) {
    auto& storage = files_[name];
    if (!storage) {
        storage = std::make_shared<Storage>(Storage{{}, next_inode_++});
    }
    // Both names now share one storage. A file that `alias` named before lives on only through its
    // open handles or other names.
    files_[alias] = storage;
}

}  // namespace plyswap::testing
