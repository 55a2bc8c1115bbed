// The floating-point environment every value rule assumes.
#include <cfenv>
#include <cstdint>

#include "values/numbers.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace plyswap::values {

void set_floating_point_environment() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
#if defined(__x86_64__)
    // <cfenv> cannot set the x87 precision or the exception masks. In the
    // x87 control word bits 0-5 mask the exceptions, bits 8-9 select the
    // significand precision (11 = 64 bits) and bits 10-11 the rounding
    // (00 = nearest).
    std::uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>((control & ~0x0F3Fu) | 0x0300u | 0x003Fu);
    __asm__ __volatile__("fldcw %0" : : "m"(control));

    // float and double arithmetic runs on SSE: mask its exceptions (MXCSR
    // bits 7-12) and round to nearest there too (bits 13-14 clear).
    unsigned int status = _mm_getcsr();
    status = (status | 0x1F80u) & ~0x6000u;
    _mm_setcsr(status);
#endif
}

}  // namespace plyswap::values
