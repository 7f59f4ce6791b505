#pragma once

#include <vmx/Cpu.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/Tables.h"

namespace vmx {

// The decoder's hot kernels, one table per instruction-set path; every path gives identical output.
struct DecoderDsp {
    // Dequantises the 64 coefficients (natural order, coef[0] = reconstructed DC) with `divisors`,
    // inverse-transforms them, adds `level` and writes the clipped 8x8 block to dst (rows `stride`
    // apart). Leaves coef all zero, ready for the next block.
    void (*inverseTransform)(int16_t *coef, const uint16_t *divisors, int level, uint8_t *dst, ptrdiff_t stride);

    // Converts `width` (even) pixels of one row: luma y[x], chroma u[x / 2] and v[x / 2], alpha a[x]
    // (or 255 when a is null), to B, G, R, A bytes.
    void (*yuvToBgra)(const uint8_t *y, const uint8_t *u, const uint8_t *v, const uint8_t *a, uint8_t *dst, int width,
                      const InverseColorMatrix &matrix);
};

// The table for a path (clamped to what this build and CPU offer).
const DecoderDsp &decoderDsp(CpuPath path);

// The plain reference kernels and the SIMD tables; the tests compare each SIMD kernel against these.
namespace scalar {
void inverseTransform(int16_t *coef, const uint16_t *divisors, int level, uint8_t *dst, ptrdiff_t stride);
void yuvToBgra(const uint8_t *y, const uint8_t *u, const uint8_t *v, const uint8_t *a, uint8_t *dst, int width,
               const InverseColorMatrix &matrix);
} // namespace scalar
const DecoderDsp &decoderDspSse41();
const DecoderDsp &decoderDspAvx2();

// Fills an 8x8 block with one value: the reconstruction of a block whose coefficients were all
// skipped by a zero run that began before it.
inline void fillBlock(uint8_t *dst, ptrdiff_t stride, uint8_t value)
{
    const uint64_t row = 0x0101010101010101ULL * value;
    for (int i = 0; i < 8; ++i)
        std::memcpy(dst + i * stride, &row, 8);
}

// The pixel value of such a block: ((dc + 4) >> 3) + level in 16-bit arithmetic, clipped to 8 bits.
inline uint8_t dcOnlyValue(int16_t dc, int level)
{
    const int shifted = static_cast<int16_t>(dc + 4) >> 3;
    const int value = shifted + level;
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

} // namespace vmx
