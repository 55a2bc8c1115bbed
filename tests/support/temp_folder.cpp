/*
 * Gives a test its own folder and clears it away even when the test took permissions off its
 * contents. The constructor creates the folder, and the destructor first restores the owner's
 * access throughout the tree and only then deletes it. Failures while cleaning up are ignored,
 * whereas failures while creating throw.
 */
#include "support/temp_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace plyswap::testing {

namespace {

// Opens up a tree again so that it can be removed, top down: a folder must be
// readable and writable before its entries can be listed and removed.
void make_removable(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // Looks at a link itself, not its target, so the walk does not descend through a link to a
    // folder outside the tree.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored))) {
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
        make_removable(entry.path());
    }
}

}  // namespace

TempFolder::TempFolder(bool world_writable) {
    std::string pattern = "/tmp/plyswap-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
    // mkdtemp gives access to the owner alone, and chmod, unlike a creation mode, is not narrowed
    // by the umask.
    if (world_writable && ::chmod(path_.c_str(), 0777) != 0) {
        throw std::runtime_error("cannot open up the temporary folder");
    }
}

TempFolder::~TempFolder() {
    make_removable(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace plyswap::testing
