/*
 * Prints the failed property, its condition and place to stderr, flushing first because abort may
 * discard buffered text.
 */
#include "support/check.h"

#include <cstdio>
#include <cstdlib>

namespace plyswap::fuzz {

void property_failed(const char* what, const char* condition, const char* file, int line) {
    std::fprintf(stderr, "PROPERTY VIOLATED: %s\n  check: %s\n  at %s:%d\n", what, condition, file,
                 line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace plyswap::fuzz
