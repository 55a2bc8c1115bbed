// The header reading's result as the model names it.
#pragma once

#include "support/header_model.h"
#include "window_tool/header_scan.h"

namespace plyswap::fuzz {

// Pairs each result of the engine's header reading with the model's value of the same name, so a
// check can compare the two directly.
inline HeaderEnd header_end_of(window_tool::HeaderResult result) {
    switch (result) {
        case window_tool::HeaderResult::accepted:
            return HeaderEnd::accepted;
        case window_tool::HeaderResult::not_ply:
            return HeaderEnd::not_ply;
        case window_tool::HeaderResult::no_end_header:
            return HeaderEnd::no_end_header;
        case window_tool::HeaderResult::empty_input:
            return HeaderEnd::empty_input;
        case window_tool::HeaderResult::ascii_format:
            return HeaderEnd::ascii_format;
        case window_tool::HeaderResult::not_binary_format:
            return HeaderEnd::not_binary_format;
    }
    // Every case above returns, so only a value outside them gets here; it then reads the same as
    // a real empty_input.
    return HeaderEnd::empty_input;
}

}  // namespace plyswap::fuzz
