#include "common/CpuFeatures.h"
#include "encoder/EncoderDsp.h"
#include "encoder/ForwardTransformSimd.h"

// The run-time CPU check must cover everything this file is compiled with.
static_assert(vmx::compiledWithin(vmx::compiledFeatures(), vmx::kSse41PathFeatures));

namespace vmx {

void forwardBlocksSse41(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                        int16_t *coefs, uint64_t *masks, uint8_t *scanValues)
{
    for (int b = 0; b < count; ++b)
        forwardBlockGroup<Vec128>(src + 8 * b, stride, level, quant, coefs + 64 * b, masks + b, scanValues + 64 * b);
}

} // namespace vmx
