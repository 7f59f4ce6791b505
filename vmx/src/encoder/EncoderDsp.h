#pragma once

#include <vmx/Cpu.h>

#include <cstddef>
#include <cstdint>

namespace vmx {

class BitWriter;
struct ForwardColorMatrix;
struct QuantTable;

// The largest value number the scan-order byte copy holds as it is: larger ones read as this, which is
// what saturating the 16-bit value to a signed byte gives.
inline constexpr uint8_t kCappedValueNumber = 127;

// The encoder's hot kernels, one table per instruction-set path, filled once. Every path's kernels
// give the same output as the plain C++ ones (the tests compare them).
struct EncoderDsp {
    // One picture row of `width` pixels (even), 4 bytes each (B, G, R, A), to `width` luma samples,
    // `width / 2` samples of each chroma plane and, when `a` is not null, `width` alpha samples.
    void (*convertRow)(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                       uint8_t *v, uint8_t *a);

    // Transforms and quantises `count` 8x8 blocks lying side by side (block b starts at src + 8b,
    // rows `stride` bytes apart); `level` is subtracted from every sample first. Writes 64 values per
    // block in column order: at 0 the quantised DC, elsewhere the value number the entropy coder sends
    // for the quantised AC coefficient q (2q + 1 if q > 0, -2q if q < 0, 0 if q = 0). Also writes per
    // block a scan-order mask of its non-zero AC coefficients (bit k: scan position k; bit 0 clear), and
    // 64 bytes of its AC value numbers in scan order, capped at kCappedValueNumber (byte 0 is 0).
    void (*forwardBlocks)(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                          int16_t *coefs, uint64_t *masks, uint8_t *scanValues);

    // Appends the DC codes of `blocks` blocks of forwardBlocks output to a plane's DC segment: each DC
    // reduced by `dcShift` bits, as a difference from `previous` (0 at the start of a segment), which
    // is updated. `last` ends the segment on a byte boundary.
    void (*writeDcCodes)(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last);

    // Appends the AC codes of `blocks` blocks to a plane's AC segment: zero runs (DC slots count as
    // zeros) and values in scan order (value numbers up to 4097, as forwardBlocks gives them; the capped
    // scan-order copy may stand in for values below the cap). `run` carries the zeros
    // not yet written from block to block (0 at the start of a segment). `splitLongRuns` writes runs above 65,535 as
    // several codes. `last` writes the pending run and ends the segment on a byte boundary.
    void (*writeAcCodes)(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t *scanValues,
                         int blocks, uint32_t &run, bool splitLongRuns, bool last);
};

const EncoderDsp &encoderDsp(CpuPath path);

// The kernels of each path, defined in their own files.
void convertRowScalar(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                      uint8_t *v, uint8_t *a);
void forwardBlocksScalar(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                         int16_t *coefs, uint64_t *masks, uint8_t *scanValues);
void writeDcCodesScalar(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last);
void writeAcCodesScalar(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t *scanValues,
                        int blocks, uint32_t &run, bool splitLongRuns, bool last);
void convertRowSse41(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                     uint8_t *v, uint8_t *a);
void forwardBlocksSse41(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                        int16_t *coefs, uint64_t *masks, uint8_t *scanValues);
void writeDcCodesSse41(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last);
void writeAcCodesSse41(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t *scanValues,
                       int blocks, uint32_t &run, bool splitLongRuns, bool last);
void convertRowAvx2(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                    uint8_t *v, uint8_t *a);
void forwardBlocksAvx2(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                       int16_t *coefs, uint64_t *masks, uint8_t *scanValues);

void writeDcCodesAvx2(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last);
void writeAcCodesAvx2(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t *scanValues,
                      int blocks, uint32_t &run, bool splitLongRuns, bool last);

} // namespace vmx
