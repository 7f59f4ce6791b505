#include "encoder/EncoderDsp.h"

namespace vmx {

const EncoderDsp &encoderDsp(CpuPath path)
{
    static const EncoderDsp scalar{convertRowScalar, forwardBlocksScalar};
    static const EncoderDsp sse41{convertRowSse41, forwardBlocksSse41};
    static const EncoderDsp avx2{convertRowAvx2, forwardBlocksAvx2};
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
