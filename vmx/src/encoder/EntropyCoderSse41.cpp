#include "common/CpuFeatures.h"
#include "encoder/AcBatchCoding.h"
#include "encoder/DcGroupCoding.h"
#include "encoder/EncoderDsp.h"

// The run-time CPU check must cover everything this file is compiled with.
static_assert(vmx::compiledWithin(vmx::compiledFeatures(), vmx::kSse41PathFeatures));

namespace vmx {

void writeDcCodesSse41(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last)
{
    dcCodesGrouped(out, coefs, blocks, dcShift, previous, last);
}

// Without per-lane shifts (AVX2) codes are not built on the vector units, so the values are read
// from the coefficients themselves.
void writeAcCodesSse41(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t * /*scanValues*/,
                       int blocks, uint32_t &run, bool splitLongRuns, bool last)
{
    acCodesBatched(out, coefs, masks, nullptr, blocks, run, splitLongRuns, last);
}

} // namespace vmx
