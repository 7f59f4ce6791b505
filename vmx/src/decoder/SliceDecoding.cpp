#include "decoder/SliceDecoding.h"

#include <array>

#include "decoder/Fixed16.h"

namespace vmx {

namespace {

// Signed value of a value code's m (m >= 1): odd m are positive, even m negative.
constexpr int32_t signedValue(uint32_t m)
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

// Most AC codes are short: a table on the next 12 bits decodes the first code and, when that is a
// value code, also the code right after it (most values are followed by another value or a run).
// Entry bytes (a first length of 0 means: not in the table, decode slowly):
//   0 first value (int8; 0 for a run code)    1 second value (int8; 0 unless a value follows)
//   2 length of the first code alone          3 length of both codes
//   4 positions the first code covers          5 positions both cover
// Both codes may be taken only when the first value is not in the block's last position: what
// follows it then belongs to the next block, whose reconstruction depends on where its first code
// began.
constexpr int kPeekBits = 12;

struct ShortCode {
    int length = 0; // 0: does not fit
    bool run = false;
    int amount = 0; // run length, or the value
};

constexpr ShortCode parseShortCode(uint32_t bits, int available)
{
    ShortCode code;
    int pos = 0;
    const auto bit = [&](int i) { return (bits >> (available - 1 - i)) & 1; };
    if (available < 1)
        return code;
    if (bit(0)) {
        code.run = true;
        pos = 1;
    }
    int zeros = 0;
    while (pos + zeros < available && !bit(pos + zeros))
        ++zeros;
    const int egLength = 2 * zeros + 1;
    if (pos + egLength > available)
        return code;
    uint32_t m = 0;
    for (int i = 0; i < zeros + 1; ++i)
        m = m << 1 | bit(pos + zeros + i);
    code.length = pos + egLength;
    code.amount = code.run ? static_cast<int>(m) : signedValue(m);
    return code;
}

struct AcTable {
    uint8_t bytes[1 << kPeekBits][8] = {};
    constexpr AcTable()
    {
        for (uint32_t b = 0; b < (1u << kPeekBits); ++b) {
            const ShortCode first = parseShortCode(b, kPeekBits);
            if (first.length == 0)
                continue;
            const int firstAdvance = first.run ? first.amount : 1;
            int second = 0;
            int bothLength = first.length;
            int bothAdvance = firstAdvance;
            if (!first.run) {
                const int rest = kPeekBits - first.length;
                const ShortCode next = parseShortCode(b & ((1u << rest) - 1), rest);
                if (next.length != 0) {
                    bothLength += next.length;
                    bothAdvance += next.run ? next.amount : 1;
                    second = next.run ? 0 : next.amount;
                }
            }
            const int fields[6] = {
                first.run ? 0 : first.amount, second, first.length, bothLength, firstAdvance, bothAdvance};
            for (int i = 0; i < 6; ++i)
                bytes[b][i] = static_cast<uint8_t>(fields[i]);
        }
    }
};
constexpr AcTable kAcTable;

// Coefficient slot of each scan position, plus a spare slot for the position after the last.
constexpr int kSpareSlot = 64;
constexpr std::array<uint8_t, 65> kScanSlots = [] {
    std::array<uint8_t, 65> slots{};
    for (int k = 0; k < 64; ++k)
        slots[static_cast<size_t>(k)] = kScanToNatural[static_cast<size_t>(k)];
    slots[64] = kSpareSlot;
    return slots;
}();

// One code the slow way: long runs and large values.
inline void readLongCode(BitReader &ac, int16_t *coef, int &pending, bool &intact)
{
    if (ac.peekBit()) {
        ac.skip(1);
        pending += static_cast<int>(ac.readExpGolomb());
        return;
    }
    const int32_t value = signedValue(ac.readExpGolomb());
    if (value < -32768 || value > 32767)
        intact = false;
    int16_t &slot = coef[kScanToNatural[pending]];
    slot = fixed16::wrap(slot + value);
    ++pending;
}

} // namespace

bool decodePlaneSegment(BitReader &acStream, BitReader &dcStream, const PlaneJob &job, const DecoderDsp &dsp,
                        uint8_t *rows, ptrdiff_t stride)
{
    // Local copies stay in registers across the kernel calls; written back at the end.
    BitReader ac = acStream;
    BitReader dc = dcStream;
    alignas(32) int16_t coef[64 + 16] = {};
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
                // Fields are read as separate bytes so that the code length, which the next lookup
                // waits for, comes straight from memory.
                const uint8_t *entry = kAcTable.bytes[ac.cache() >> (64 - kPeekBits)];
                if (entry[2] == 0) {
                    readLongCode(ac, coef, pending, intact);
                    continue;
                }
                const int both = pending != 63;
                const int length = entry[2 + both];
                // Both writes are unconditional: a run writes 0 into positions that are still 0,
                // and the position after the block's last is a spare slot.
                coef[kScanSlots[pending]] = static_cast<int8_t>(entry[0]);
                coef[kScanSlots[pending + 1]] = static_cast<int16_t>(static_cast<int8_t>(entry[1]) & -both);
                pending += entry[4 + both];
                ac.skip(length);
            }
            pending -= 64;
            // In a valid stream the DC slot is always covered by a run; a value there is damage.
            if (coef[0] != 0)
                intact = false;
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
    acStream = ac;
    dcStream = dc;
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
