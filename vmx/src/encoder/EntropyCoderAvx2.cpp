#include "encoder/EncoderDsp.h"
#include "encoder/EntropyCoding.h"

namespace vmx {

void writeDcSegmentAvx2(BitWriter &out, const int16_t *coefs, int blocks, int dcShift)
{
    dcSegment(out, coefs, blocks, dcShift);
}

void writeAcSegmentAvx2(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks, bool splitLongRuns)
{
    acSegment(out, coefs, masks, blocks, splitLongRuns);
}

} // namespace vmx
