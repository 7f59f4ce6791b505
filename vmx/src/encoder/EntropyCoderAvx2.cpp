/*
 * Runs the shared grouped DC coder and the batched AC coder in a unit built for AVX2. `previous`
 * and `run` carry over between calls, so one segment can be written in pieces, with `last` set on
 * the final piece.
 */
#include "common/CpuFeatures.h"
#include "encoder/EncoderDsp.h"
#include "encoder/AcVectorCoding.h"
#include "encoder/DcGroupCoding.h"

// The run-time CPU check must cover everything this file is compiled with.
static_assert(vmx::compiledWithin(vmx::compiledFeatures(), vmx::kAvx2PathFeatures));

namespace vmx {

void writeDcCodesAvx2(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last)
{
    dcCodesGrouped(out, coefs, blocks, dcShift, previous, last);
}

void writeAcCodesAvx2(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t *scanValues,
                      int blocks, uint32_t &run, bool splitLongRuns, bool last)
{
    // VectorCodes builds codes on the vector units, so this path reads the capped `scanValues`.
    acCodesBatched<VectorCodes>(out, coefs, masks, scanValues, blocks, run, splitLongRuns, last);
}

} // namespace vmx
