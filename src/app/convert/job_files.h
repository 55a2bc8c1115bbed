// The files of one conversion on the command line, as the engine's channels
// see them: the input and the temporary output, opened beforehand by the
// command and handed out under names of their own, so no name the user typed
// is ever taken for a device. Every failed transfer is noted with its byte
// and the system's reason, and the input bytes read are counted for the
// progress bar.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.h"

namespace plyswap::app::convert {

class JobFiles final : public platform::FileSystem {
public:
    static constexpr const char* input_name = "plyswap-convert input";
    static constexpr const char* output_name = "plyswap-convert output";

    // Takes both descriptors over; they are closed with the channels.
    JobFiles(int input, int output);
    ~JobFiles() override;

    platform::OpenResult open(const std::string& name, platform::FileAccess access) override;

    struct Failure {
        bool writing = false;
        std::int64_t offset = 0;  // 0-based
        int error = 0;            // errno value
    };
    // The last transfer that failed, if any.
    std::optional<Failure> last_failure() const { return failure_; }
    void note_failure(const Failure& failure) { failure_ = failure; }

    // How far into the input reading has come; any thread.
    std::uint64_t bytes_read() const { return bytes_read_.load(std::memory_order_relaxed); }
    void note_read_up_to(std::uint64_t end);

private:
    std::unique_ptr<platform::FileHandle> input_;
    std::unique_ptr<platform::FileHandle> output_;
    std::optional<Failure> failure_;
    std::atomic<std::uint64_t> bytes_read_{0};
};

}  // namespace plyswap::app::convert
