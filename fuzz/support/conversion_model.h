// A whole conversion worked out from the rules alone: the header read to its
// end, then which path its lines choose (a refusal, the fixed records, or
// the layout as declared), then the rows, the output and where the pass
// stops. Nothing is written for a refused input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "support/declared_model.h"
#include "support/header_model.h"

namespace plyswap::fuzz {

enum class ConversionPath { header_refused, fixed, declared };

struct ConversionPlan {
    HeaderModel header;
    DeclaredLayout layout;  // from the header's lines 3 on
    ConversionPath path = ConversionPath::header_refused;
    // The rows of a refusal, "CAN NOT PROCESS FILE" (or the header's rows)
    // included; empty when the records are converted.
    std::vector<std::string_view> refusal_rows;
    // Error dialogs the header's count texts show.
    std::size_t dialogs = 0;

    bool converts() const { return refusal_rows.empty(); }
};

ConversionPlan plan_conversion(std::span<const std::uint8_t> input);

// The bytes a conversion reads as zeros past the input's end, at most: the
// fixed records' zero filling; the declared path invents nothing.
double zero_fill_bytes(const ConversionPlan& plan);

struct ConversionModel {
    std::vector<std::string_view> rows;
    Bytes output;
    std::size_t read_end = 0;  // input bytes read (past the end too, for zero filling)
    bool input_ended = false;
    bool negative_count = false;
    std::uint64_t last_count = 0;  // the last list count read
};

ConversionModel model_conversion(std::span<const std::uint8_t> input, const ConversionPlan& plan);

}  // namespace plyswap::fuzz
