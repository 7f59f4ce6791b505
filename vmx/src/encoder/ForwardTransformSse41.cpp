#include "encoder/EncoderDsp.h"
#include "encoder/ForwardTransformSimd.h"

namespace vmx {

void forwardBlocksSse41(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                        int16_t *coefs, uint64_t *masks)
{
    for (int b = 0; b < count; ++b)
        forwardBlockGroup<Vec128>(src + 8 * b, stride, level, quant, coefs + 64 * b, masks + b);
}

} // namespace vmx
