#include "encoder/EncoderDsp.h"
#include "encoder/EntropyCoding.h"

namespace vmx {

void writeDcCodesScalar(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last)
{
    dcCodes(out, coefs, blocks, dcShift, previous, last);
}

// The plain coder reads the values themselves; the capped copy is for coders that build codes on the
// vector units.
void writeAcCodesScalar(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t * /*scanValues*/,
                        int blocks, uint32_t &run, bool splitLongRuns, bool last)
{
    acCodes(out, coefs, masks, blocks, run, splitLongRuns, last);
}

} // namespace vmx
