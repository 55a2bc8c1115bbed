// An in-memory file system for tests: files as byte vectors, names that may
// share one file (like links), and any operation made to fail on demand. No
// file grows past a size cap: a write that would fails with ENOSPC, as on a
// full disk, so a conversion that runs away fails its test instead of
// exhausting the memory of the whole test program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file.h"

namespace plyswap::testing {

using Bytes = std::vector<std::uint8_t>;
Bytes bytes_of(const std::string& text);

struct FileOperation {
    enum class Kind { open, read, write, close };
    Kind kind;
    std::string name;
    platform::FileAccess access = platform::FileAccess::read_write;
    std::int64_t offset = 0;
    std::size_t size = 0;
    std::uint64_t index = 0;  // 0-based count of operations of every kind so far
};

// What an injected fault does: fail with `error` (an errno value), or, when
// error is 0, transfer only `short_count` bytes.
struct Fault {
    int error = 0;
    std::int64_t short_count = 0;
};
using FaultRule = std::function<std::optional<Fault>(const FileOperation&)>;

class MemoryFileSystem final : public platform::FileSystem {
public:
    platform::OpenResult open(const std::string& name, platform::FileAccess access) override;

    void set_file(const std::string& name, Bytes bytes);
    bool exists(const std::string& name) const;
    Bytes file(const std::string& name) const;
    // Makes `alias` another name of the file `name`.
    void link(const std::string& alias, const std::string& name);
    // Names that are directories: opening them is refused with EISDIR.
    void add_directory(const std::string& name) { directories_.insert(name); }
    void set_fault_rule(FaultRule rule) { fault_rule_ = std::move(rule); }
    const std::vector<FileOperation>& operations() const { return operations_; }

    static constexpr std::uint64_t default_size_cap = std::uint64_t{1} << 30;
    // The most bytes any one file may hold after a write.
    void set_size_cap(std::uint64_t bytes) { size_cap_ = bytes; }
    // Whether a write has been refused for the cap.
    bool size_cap_reached() const { return size_cap_reached_; }
    // Whether a file may grow to `size` bytes; notes it when it may not.
    bool may_grow_to(std::uint64_t size);

    struct Storage {
        Bytes bytes;
        std::uint64_t inode;
    };

    // Records the operation and returns the fault to inject, if any. Called
    // with the lock held.
    std::optional<Fault> begin(FileOperation operation);
    // One transfer at a time, whichever thread it comes from.
    std::mutex& lock() { return lock_; }

private:
    std::map<std::string, std::shared_ptr<Storage>> files_;
    std::set<std::string> directories_;
    FaultRule fault_rule_;
    std::vector<FileOperation> operations_;
    std::uint64_t next_inode_ = 1;
    std::uint64_t size_cap_ = default_size_cap;
    bool size_cap_reached_ = false;
    std::mutex lock_;
};

}  // namespace plyswap::testing
