#pragma once

#include <vmx/Cpu.h>

#include <cstddef>
#include <cstdint>

namespace vmx {

class BitWriter;
struct ForwardColorMatrix;
struct QuantTable;

// The encoder's hot kernels, one table per instruction-set path, filled once. Every path's kernels
// give the same output as the plain C++ ones (the tests compare them).
struct EncoderDsp {
    // One picture row of `width` pixels (even), 4 bytes each (B, G, R, A), to `width` luma samples,
    // `width / 2` samples of each chroma plane and, when `a` is not null, `width` alpha samples.
    void (*convertRow)(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                       uint8_t *v, uint8_t *a);

    // Transforms and quantises `count` 8x8 blocks lying side by side (block b starts at src + 8b,
    // rows `stride` bytes apart); `level` is subtracted from every sample first. Writes 64
    // coefficients per block in column order, and per block a scan-order mask of its non-zero AC
    // coefficients (bit k: scan position k; bit 0 always clear).
    void (*forwardBlocks)(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                          int16_t *coefs, uint64_t *masks);

    // The DC segment of one plane of one slice from `blocks` blocks of forwardBlocks output: each DC
    // reduced by `dcShift` bits, as a difference from the previous one. Ends on a byte boundary.
    void (*writeDcSegment)(BitWriter &out, const int16_t *coefs, int blocks, int dcShift);

    // The AC segment of one plane of one slice: zero runs (DC slots count as zeros) and values in scan
    // order across all blocks. `splitLongRuns` writes runs above 65,535 as several codes. Ends on a
    // byte boundary.
    void (*writeAcSegment)(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks,
                           bool splitLongRuns);
};

const EncoderDsp &encoderDsp(CpuPath path);

// The kernels of each path, defined in their own files.
void convertRowScalar(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                      uint8_t *v, uint8_t *a);
void forwardBlocksScalar(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                         int16_t *coefs, uint64_t *masks);
void writeDcSegmentScalar(BitWriter &out, const int16_t *coefs, int blocks, int dcShift);
void writeAcSegmentScalar(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks, bool splitLongRuns);
void convertRowSse41(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                     uint8_t *v, uint8_t *a);
void forwardBlocksSse41(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                        int16_t *coefs, uint64_t *masks);
void convertRowAvx2(const uint8_t *bgra, int width, const ForwardColorMatrix &matrix, uint8_t *y, uint8_t *u,
                    uint8_t *v, uint8_t *a);
void forwardBlocksAvx2(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                       int16_t *coefs, uint64_t *masks);

void writeDcSegmentAvx2(BitWriter &out, const int16_t *coefs, int blocks, int dcShift);
void writeAcSegmentAvx2(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks, bool splitLongRuns);

} // namespace vmx
