#include "encoder/EncoderDsp.h"

namespace vmx {

const EncoderDsp &encoderDsp(CpuPath path)
{
    static const EncoderDsp scalar{convertRowScalar, forwardBlocksScalar, writeDcCodesScalar, writeAcCodesScalar};
    // SSE4.1 machines need not have the bit-counting instructions the AVX2 entropy coders are built
    // with, nor the per-lane shifts its AC coder builds codes with.
    static const EncoderDsp sse41{convertRowSse41, forwardBlocksSse41, writeDcCodesSse41, writeAcCodesSse41};
    static const EncoderDsp avx2{convertRowAvx2, forwardBlocksAvx2, writeDcCodesAvx2, writeAcCodesAvx2};
    switch (path) {
    case CpuPath::Avx2:
        return avx2;
    case CpuPath::Sse41:
        return sse41;
    case CpuPath::Scalar:
        break;
    }
    return scalar;
}

} // namespace vmx
