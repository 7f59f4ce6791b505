/*
 * Transforms blocks two at a time in 256-bit vectors, one block per half, and leaves an odd last
 * block to the 128-bit form of the same template.
 */
#include "common/CpuFeatures.h"
#include "encoder/EncoderDsp.h"
#include "encoder/ForwardTransformSimd.h"

// The run-time CPU check must cover everything this file is compiled with.
static_assert(vmx::compiledWithin(vmx::compiledFeatures(), vmx::kAvx2PathFeatures));

namespace vmx {

void forwardBlocksAvx2(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                       int16_t *coefs, uint64_t *masks, uint8_t *scanValues)
{
    int b = 0;
    for (; b + 2 <= count; b += 2)
        forwardBlockGroup<Vec256>(src + 8 * b, stride, level, quant, coefs + 64 * b, masks + b, scanValues + 64 * b);
    // With count = 5 the loop takes blocks 0 to 3 and this takes block 4, without reading or
    // writing past it.
    if (b < count)
        forwardBlockGroup<Vec128>(src + 8 * b, stride, level, quant, coefs + 64 * b, masks + b, scanValues + 64 * b);
}

} // namespace vmx
