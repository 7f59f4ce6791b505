#pragma once

// The DC coder of the SSE4.1 and AVX2 paths, bit-exact with dcCodes: one put per group of codes. See
// SimdVector.h for why everything is in an unnamed namespace.

#include "encoder/EntropyCoding.h"

namespace vmx {
namespace {

inline void dcCodesGrouped(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last)
{
    BitWriter w = out;
    w.reserve(static_cast<size_t>(blocks) * kMaxDcCodeBytes);
    const int round = dcShift > 0 ? 1 << (dcShift - 1) : 0;
    int before = previous;
    putCodes(w, 0, static_cast<size_t>(blocks), [&](size_t b) {
        const int dc = (coefs[64 * b] + round) >> dcShift;
        const Code code = dcCode(dc - before);
        before = dc;
        return code;
    });
    previous = before;
    if (last)
        w.alignToByte();
    out = w;
}

} // namespace
} // namespace vmx
