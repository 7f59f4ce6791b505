#pragma once

#include <cstdint>

// 16-bit fixed-point helpers of the reference arithmetic: the transforms and the colour conversion
// are defined by saturating 16-bit adds and high halves of 16 x 16-bit products, so a plain C++
// kernel must reproduce exactly those to agree with the SIMD kernels and with other decoders.
namespace vmx::fixed16 {

inline int16_t sat(int32_t x) { return static_cast<int16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x); }
inline int16_t add(int16_t a, int16_t b) { return sat(int32_t(a) + b); }
inline int16_t sub(int16_t a, int16_t b) { return sat(int32_t(a) - b); }
// Upper half of the signed 32-bit product.
inline int16_t hi(int16_t a, int16_t k) { return static_cast<int16_t>((int32_t(a) * k) >> 16); }
inline int16_t odd(int16_t a) { return static_cast<int16_t>(a | 1); }
inline int16_t wrap(int32_t x) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x))); }
inline uint8_t clip8(int32_t x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); }

} // namespace vmx::fixed16
