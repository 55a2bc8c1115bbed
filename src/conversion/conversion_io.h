// The conversion's byte transfers: get from the input channel and put to the
// output channel at double positions. When both names reach the same file,
// every input byte the output is about to overwrite before it has been read
// is kept first, so the result is exactly that of converting a copy.
#pragma once

#include <cstdint>
#include <map>

#include "files/channels.h"
#include "files/runtime.h"
#include "values/text.h"

namespace plyswap::conversion {

class ConversionIo {
public:
    ConversionIo(files::Channels& channels, files::Runtime& runtime);

    // Reads the input byte at `position` into the cell.
    void get(double position, values::ByteCell& cell);
    // Writes the cell at `position` of the output.
    void put(double position, const values::ByteCell& cell);
    // Whether the last get found the input ended (the cell then holds 0x00).
    bool past_end() const { return past_end_; }
    bool same_file() const { return same_file_; }

private:
    struct KeptByte {
        std::uint8_t byte;
        bool past_end;
    };
    void keep_unread_input(std::int64_t position);

    files::Channels& channels_;
    files::Runtime& runtime_;
    bool same_file_ = false;
    bool past_end_ = false;
    // The next input position not read yet; reads only move forward.
    std::int64_t next_unread_ = 1;
    // Input bytes saved before the output overwrote them, by position.
    std::map<std::int64_t, KeptByte> kept_;
};

}  // namespace plyswap::conversion
