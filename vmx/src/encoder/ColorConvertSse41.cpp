/*
 * Converts one picture row with 128-bit vectors in falling steps: 16 pixels at a time, then at
 * most one group of 8, then the scalar kernel for the rest.
 */
#include "common/CpuFeatures.h"
#include "encoder/ColorConvertSimd.h"
#include "encoder/EncoderDsp.h"

// The run-time CPU check must cover everything this file is compiled with.
static_assert(vmx::compiledWithin(vmx::compiledFeatures(), vmx::kSse41PathFeatures));

namespace vmx {

void convertRowSse41(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                     uint8_t *v, uint8_t *a)
{
    const ColorWeights<Vec128> weights(matrix);
    int x = 0;
    for (; x + 16 <= width; x += 16)
        convertTwoGroups(bgra + 4 * x, weights, y + x, u + x / 2, v + x / 2, a ? a + x : nullptr);
    if (x + 8 <= width) {
        convertGroup<Vec128>(bgra + 4 * x, weights, y + x, u + x / 2, v + x / 2, a ? a + x : nullptr);
        x += 8;
    }
    // A width of 30 goes as 16 + 8 + 6; an even width leaves an even rest.
    if (x < width)
        convertRowScalar(bgra + 4 * x, width - x, matrix, y + x, u + x / 2, v + x / 2, a ? a + x : nullptr);
}

} // namespace vmx
