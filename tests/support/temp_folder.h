// A fresh folder under /tmp, removed with everything in it at the end of the
// test, whatever permissions the test left on its contents.
#pragma once

#include <string>

namespace plyswap::testing {

class TempFolder {
public:
    // A world-writable folder lets an unprivileged child create files in it.
    explicit TempFolder(bool world_writable = false);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Small file helpers for tests on the real file system.
void write_file(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace plyswap::testing
