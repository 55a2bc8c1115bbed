// Text-to-number conversion against a second reading of the same text: the
// same value for the decimal form, the same integer or the same refusal for
// the &H and &O forms, error 6 only for too many prefix digits, never NaN.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "support/check.h"
#include "support/number_reading.h"
#include "values/numbers.h"
#include "values/recording_errors.h"
#include "values/to_number.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plyswap::values::set_floating_point_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plyswap::fuzz::read_number;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    plyswap::testing::RecordingErrors errors;
    const long double value = plyswap::values::to_number(text, errors);
    const auto reading = read_number(text);

    FUZZ_CHECK(!std::isnan(value), "no text gives NaN");
    if (reading.too_many_digits) {
        FUZZ_CHECK(errors.codes.size() == 1 && errors.codes[0] == 6,
                   "too many prefix digits record error 6 once");
        FUZZ_CHECK(value == 0, "too many prefix digits give 0");
        return 0;
    }
    FUZZ_CHECK(errors.codes.empty(), "only too many prefix digits record an error");
    if (value != reading.value) {
        std::fprintf(stderr, "to_number: %La, second reading of \"%s\": %La\n", value,
                     reading.canonical.c_str(), reading.value);
    }
    FUZZ_CHECK(value == reading.value, "the value agrees with the second reading");
    // The extended range reaches past 10^4931; fewer than 3,900 digits and an
    // exponent below 1,000 stay inside it.
    if (!reading.prefix_form && reading.exponent_digits <= 3 && size < 3900) {
        FUZZ_CHECK(std::isfinite(value), "a short exponent gives a finite value");
    }
    if (reading.prefix_form) {
        FUZZ_CHECK(value == std::trunc(value) && std::fabs(value) <= 0x1p63L,
                   "a prefix form gives a 64-bit integer");
    }
    return 0;
}
