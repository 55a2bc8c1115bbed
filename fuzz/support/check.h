// Property checks for the fuzz targets: a failed check names the property
// and where it was checked, then aborts so the fuzzer keeps the input.
#pragma once

#define FUZZ_CHECK(condition, what)                                                 \
    do {                                                                            \
        if (!(condition)) {                                                         \
            ::plyswap::fuzz::property_failed(what, #condition, __FILE__, __LINE__); \
        }                                                                           \
    } while (false)

namespace plyswap::fuzz {

[[noreturn]] void property_failed(const char* what, const char* condition, const char* file,
                                  int line);

}  // namespace plyswap::fuzz
