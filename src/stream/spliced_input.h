// An input made of a header held in memory followed by the body of a file
// read at its offsets: from where its records begin, up to where they end,
// and with each CR that comes right before an LF left out where asked. What
// a guess at a file's fault is checked on, and what a repair converts:
// the file as it would be with the fault mended, never written out whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_stream.h"

namespace plyswap::stream {

struct Splice {
    std::string header;                    // written first, as it is
    std::uint64_t body_from = 0;           // where the body is taken from in the file
    std::optional<std::uint64_t> body_to;  // and up to where; its end when none
    bool drop_cr_before_lf = false;
};

class SplicedInput final : public platform::InputStream {
public:
    SplicedInput(platform::InputStream& file, Splice splice)
        : file_(file), splice_(std::move(splice)), at_(splice_.body_from) {}

    platform::Transfer read(std::span<std::uint8_t> buffer) override;
    // Only back to the start: the bytes left out make other offsets mean
    // other bytes of the file.
    bool rewind_to(std::uint64_t offset) override;

private:
    platform::Transfer read_body(std::span<std::uint8_t> buffer);

    platform::InputStream& file_;
    Splice splice_;
    std::uint64_t header_given_ = 0;
    std::uint64_t at_;  // the next byte of the file to read
    std::vector<std::uint8_t> piece_;
};

}  // namespace plyswap::stream
