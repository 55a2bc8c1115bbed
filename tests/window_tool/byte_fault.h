// A fault tied to one byte of a file rather than to one request, so that the
// byte-by-byte path and block transfers can be failed at the same place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "support/memory_file_system.h"

namespace plyswap::testing {

// A fault at one byte of a file: a transfer that covers it fails (a short
// transfer, error 0, stops just before it) until the single-byte transfer of
// that very byte has failed once.
inline FaultRule fault_at(FileOperation::Kind kind, std::string name, std::int64_t byte,
                          int error) {
    auto spent = std::make_shared<bool>(false);
    return [=](const FileOperation& op) -> std::optional<Fault> {
        const auto end = op.offset + static_cast<std::int64_t>(op.size);
        if (*spent || op.kind != kind || op.name != name || byte < op.offset || byte >= end) {
            return std::nullopt;
        }
        if (op.offset == byte && op.size == 1) {
            *spent = true;
        }
        if (error == 0) {
            return Fault{0, byte - op.offset};
        }
        return Fault{error, 0};
    };
}

}  // namespace plyswap::testing
