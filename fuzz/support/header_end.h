// The header reading's result as the model names it.
#pragma once

#include "conversion/header_scan.h"
#include "support/header_model.h"

namespace plyswap::fuzz {

// Pairs the results by name, so that an engine run can be compared with HeaderModel::end. The
// switch has no default, which lets a compiler that checks enum switches warn when HeaderResult
// gains an enumerator.
inline HeaderEnd header_end_of(conversion::HeaderResult result) {
    switch (result) {
        case conversion::HeaderResult::accepted:
            return HeaderEnd::accepted;
        case conversion::HeaderResult::not_ply:
            return HeaderEnd::not_ply;
        case conversion::HeaderResult::no_end_header:
            return HeaderEnd::no_end_header;
        case conversion::HeaderResult::empty_input:
            return HeaderEnd::empty_input;
        case conversion::HeaderResult::ascii_format:
            return HeaderEnd::ascii_format;
        case conversion::HeaderResult::not_binary_format:
            return HeaderEnd::not_binary_format;
    }
    // Reached only by a value outside the enumerators above.
    return HeaderEnd::empty_input;
}

}  // namespace plyswap::fuzz
