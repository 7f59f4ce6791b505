#pragma once

#include <cstdint>

namespace vmx {

class BitWriter;

// The DC segment of one plane of one slice: each block's DC, reduced by `dcShift` bits, as a
// difference from the previous block's (the first from 0). Ends on a byte boundary.
void writeDcSegment(BitWriter &out, const int16_t *coefs, int blocks, int dcShift);

// The AC segment of one plane of one slice: all blocks' scan positions as one sequence of zero runs
// (the DC slots count as zeros) and non-zero values. `splitLongRuns` writes runs above 65,535 as
// several codes. Ends on a byte boundary.
void writeAcSegment(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks, bool splitLongRuns);

} // namespace vmx
