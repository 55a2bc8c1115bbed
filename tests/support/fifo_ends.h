// The test's end of a named pipe that a started command reads or writes, so
// the test decides when each part of the input arrives, or when the output
// is taken: the command waits as it would for a slow producer or consumer.
// Every wait is on the command's own progress and ends when the command
// does; a reader that has gone is a failed write, not a signal that ends
// the test.
#pragma once

#include <string>
#include <string_view>

#include "support/command_run.h"

namespace plyswap::testing {

// Makes a FIFO at `path`; false when it could not.
bool make_fifo(const std::string& path);

class FifoFeed {
public:
    // Opens `path` for writing once `command` has opened it for reading.
    FifoFeed(const std::string& path, StartedCommand& command);
    ~FifoFeed();
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;

    // False when the command ended (or hung) before opening it.
    bool opened() const { return descriptor_ >= 0; }
    // Writes all of `bytes`, waiting while the pipe is full; false when the
    // command ended or stopped reading first.
    bool write(std::string_view bytes);
    // The end of the input, as the command sees it.
    void close();

private:
    StartedCommand& command_;
    int descriptor_ = -1;
};

// The reading end: the command's writes wait once the pipe is full, until
// the test reads.
class FifoReader {
public:
    // Opens `path` for reading at once, before the command opens it.
    explicit FifoReader(const std::string& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool opened() const { return descriptor_ >= 0; }
    // Everything `command` writes until it closes its end (or ends), once
    // it has opened it.
    std::string read_to_end(StartedCommand& command);

private:
    int descriptor_ = -1;
};

}  // namespace plyswap::testing
