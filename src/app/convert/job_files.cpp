#include "app/convert/job_files.h"

#include <cerrno>
#include <utility>

#include "platform/posix_file.h"

namespace plyswap::app::convert {

namespace {

// Passes every transfer on to the real file, noting what the command needs.
class NotingHandle final : public platform::FileHandle {
public:
    NotingHandle(std::unique_ptr<platform::FileHandle> real, JobFiles& files, bool is_input)
        : real_(std::move(real)), files_(files), is_input_(is_input) {}

    platform::Transfer read_at(std::int64_t offset, std::span<std::uint8_t> buffer) override {
        const platform::Transfer done = real_->read_at(offset, buffer);
        if (done.error != 0) {
            files_.note_failure({false, offset, done.error});
        } else if (is_input_) {
            files_.note_read_up_to(static_cast<std::uint64_t>(offset + done.count));
        }
        return done;
    }

    // A write that comes back short is taken on: the next one tells why
    // (a full disk, a file size limit), and that is the failure reported.
    platform::Transfer write_at(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
        std::int64_t written = 0;
        while (written < static_cast<std::int64_t>(bytes.size())) {
            const platform::Transfer done =
                real_->write_at(offset + written, bytes.subspan(static_cast<std::size_t>(written)));
            if (done.error != 0 || done.count == 0) {
                const int error = done.error != 0 ? done.error : ENOSPC;
                files_.note_failure({true, offset + written, error});
                return {0, error};
            }
            written += done.count;
        }
        return {written, 0};
    }

    platform::FileIdentity identity() const override { return real_->identity(); }

private:
    std::unique_ptr<platform::FileHandle> real_;
    JobFiles& files_;
    bool is_input_;
};

}  // namespace

JobFiles::JobFiles(int input, int output)
    : input_(std::make_unique<NotingHandle>(platform::posix_file_handle(input), *this, true)),
      output_(std::make_unique<NotingHandle>(platform::posix_file_handle(output), *this, false)) {}

JobFiles::~JobFiles() = default;

platform::OpenResult JobFiles::open(const std::string& name, platform::FileAccess) {
    // Each is handed out once, to the channel the conversion opens it on.
    if (name == input_name && input_) {
        return {std::move(input_), 0};
    }
    if (name == output_name && output_) {
        return {std::move(output_), 0};
    }
    return {nullptr, ENOENT};
}

void JobFiles::note_read_up_to(std::uint64_t end) {
    // Only the conversion's thread reads: no other store can come between.
    if (end > bytes_read_.load(std::memory_order_relaxed)) {
        bytes_read_.store(end, std::memory_order_relaxed);
    }
}

}  // namespace plyswap::app::convert
