#include "decoder/SliceDecoding.h"

#include "decoder/Fixed16.h"

namespace vmx {

namespace {

// Signed value of a value code's m (m >= 1): odd m are positive, even m negative.
inline int32_t signedValue(uint32_t m)
{
    const auto half = static_cast<int32_t>(m >> 1);
    return (m & 1) ? half : -half;
}

// The next DC difference: "11" means no change (the second bit is not looked at).
inline int32_t readDcDifference(BitReader &dc)
{
    if (dc.peekBit()) {
        dc.skip(2);
        return 0;
    }
    return signedValue(dc.readExpGolomb());
}

inline int16_t nextDc(int16_t previous, int32_t difference, int dcShift)
{
    return fixed16::wrap(previous + difference * (1 << dcShift));
}

} // namespace

bool decodePlaneSegment(BitReader &ac, BitReader &dc, const PlaneJob &job, const DecoderDsp &dsp, uint8_t *rows,
    ptrdiff_t stride)
{
    alignas(32) int16_t coef[64] = {};
    bool intact = true;
    // Positions of the current block already covered by earlier codes; a run may span many blocks.
    int pending = 0;
    int16_t dcValue = 0;
    for (int blockRow = 0; blockRow < kBlockRowsPerSlice; ++blockRow) {
        uint8_t *rowStart = rows + blockRow * 8 * stride;
        for (int column = 0; column < job.blocksPerRow; ++column) {
            // A block whose every position was skipped by a run that began before it is only its DC;
            // any other block goes through the full transform, even when it has no AC coefficient.
            const bool full = pending < 64;
            while (pending < 64) {
                if (ac.peekBit()) {
                    ac.skip(1);
                    pending += static_cast<int>(ac.readExpGolomb());
                } else {
                    const int32_t value = signedValue(ac.readExpGolomb());
                    if (value < -32768 || value > 32767 || pending == 0)
                        intact = false;
                    int16_t &slot = coef[kScanToNatural[pending]];
                    slot = fixed16::wrap(slot + value);
                    ++pending;
                }
            }
            pending -= 64;
            dcValue = nextDc(dcValue, readDcDifference(dc), job.dcShift);
            coef[0] = fixed16::wrap(coef[0] + dcValue);
            uint8_t *dst = rowStart + column * 8;
            if (full) {
                dsp.inverseTransform(coef, job.divisors, job.level, dst, stride);
            } else {
                fillBlock(dst, stride, dcOnlyValue(coef[0], job.level));
                coef[0] = 0;
            }
        }
    }
    if (pending != 0)
        intact = false;
    ac.alignToByte();
    dc.alignToByte();
    return intact && !ac.damaged() && !dc.damaged();
}

bool decodePlanePreview(BitReader &dc, const PlaneJob &job, uint8_t *const previewRows[2], int columns)
{
    int16_t dcValue = 0;
    for (int blockRow = 0; blockRow < kBlockRowsPerSlice; ++blockRow) {
        for (int column = 0; column < job.blocksPerRow; ++column) {
            dcValue = nextDc(dcValue, readDcDifference(dc), job.dcShift);
            if (previewRows[blockRow] != nullptr && column < columns) {
                // Wrapped to a byte rather than clipped: only damaged DCs leave the byte range.
                const int sample = (static_cast<int16_t>(dcValue + 4) >> 3) + job.level;
                previewRows[blockRow][column] = static_cast<uint8_t>(sample & 0xFF);
            }
        }
    }
    dc.alignToByte();
    return !dc.damaged();
}

} // namespace vmx
