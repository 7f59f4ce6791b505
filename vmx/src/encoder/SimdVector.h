#pragma once

// 16-bit lane operations shared by the SSE4.1 and AVX2 encoder kernels, so one kernel source serves
// both widths. The 256-bit type works on two independent 128-bit halves (unpacks and packs stay in
// their half), which is how it carries two blocks, or two groups of pixels, at once.
//
// Everything here is in an unnamed namespace on purpose: each kernel file is compiled for its own
// instruction set, and shared inline functions must not be merged across those files by the linker.

#include <immintrin.h>

#include <cstddef>

#include <cstdint>

namespace vmx {
namespace {

struct Vec128 {
    using T = __m128i;
    static constexpr int kHalves = 1;

    static T zero() { return _mm_setzero_si128(); }
    static T set16(int16_t x) { return _mm_set1_epi16(x); }
    static T set32(int32_t x) { return _mm_set1_epi32(x); }
    // A constant laid out for the widest vector: 16 bytes repeated once per 128-bit half (32-byte
    // aligned); narrower vectors read the first copy.
    static T loadConstant(const void *p) { return _mm_load_si128(static_cast<const __m128i *>(p)); }
    // 8 bytes per half, widened to 16 bits: half h reads p + 8h.
    static T loadBytes(const uint8_t *p)
    {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
    }
    // 16 bytes per half: half h reads p + h * halfStride.
    static T load(const uint8_t *p, std::ptrdiff_t) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    // Half h of `a` and of `b`, side by side, to p + h * halfStride (32 bytes each).
    template <class E> static void storePairs(E *p, std::ptrdiff_t, T a, T b)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16 / sizeof(E)), b);
    }

    static T add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T mulhi16(T a, T b) { return _mm_mulhi_epi16(a, b); }
    static T mulhiu16(T a, T b) { return _mm_mulhi_epu16(a, b); }
    static T mulhrs16(T a, T b) { return _mm_mulhrs_epi16(a, b); }
    static T or_(T a, T b) { return _mm_or_si128(a, b); }
    static T xor_(T a, T b) { return _mm_xor_si128(a, b); }
    template <int n> static T slli16(T a) { return _mm_slli_epi16(a, n); }
    template <int n> static T srli16(T a) { return _mm_srli_epi16(a, n); }
    template <int n> static T srai16(T a) { return _mm_srai_epi16(a, n); }
    template <int n> static T srli32(T a) { return _mm_srli_epi32(a, n); }
    static T abs16(T a) { return _mm_abs_epi16(a); }
    static T sign16(T a, T b) { return _mm_sign_epi16(a, b); }
    static T cmpgt16(T a, T b) { return _mm_cmpgt_epi16(a, b); }
    // Lane 0 of each half from b, the rest from a.
    static T blendFirst16(T a, T b) { return _mm_blend_epi16(a, b, 0x01); }
    // Odd lanes from b, even lanes from a.
    static T blendOdd16(T a, T b) { return _mm_blend_epi16(a, b, 0xaa); }
    static T madd(T a, T b) { return _mm_madd_epi16(a, b); }
    // Unsigned bytes of a times signed bytes of b, adjacent products added with signed saturation.
    static T maddubs(T a, T b) { return _mm_maddubs_epi16(a, b); }
    static T add32(T a, T b) { return _mm_add_epi32(a, b); }
    static T packs16(T a, T b) { return _mm_packs_epi16(a, b); }
    static T shuffleBytes(T a, T b) { return _mm_shuffle_epi8(a, b); }
    static T unpacklo16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
    static T unpackhi16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
    static T unpacklo32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
    static T unpackhi32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
    static T unpacklo64(T a, T b) { return _mm_unpacklo_epi64(a, b); }
    static T unpackhi64(T a, T b) { return _mm_unpackhi_epi64(a, b); }
    // One bit per byte that is zero.
    static uint32_t zeroBytes(T a) { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero()))); }
};

#ifdef __AVX2__
struct Vec256 {
    using T = __m256i;
    static constexpr int kHalves = 2;

    static T zero() { return _mm256_setzero_si256(); }
    static T set16(int16_t x) { return _mm256_set1_epi16(x); }
    static T set32(int32_t x) { return _mm256_set1_epi32(x); }
    static T loadConstant(const void *p) { return _mm256_load_si256(static_cast<const __m256i *>(p)); }
    static T loadBytes(const uint8_t *p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    }
    static T load(const uint8_t *p, std::ptrdiff_t halfStride)
    {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + halfStride),
                                   reinterpret_cast<const __m128i *>(p));
    }
    // Two vectors' halves regrouped, so that each half's pair goes out in one store.
    template <class E> static void storePairs(E *p, std::ptrdiff_t halfStride, T a, T b)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + halfStride), _mm256_permute2x128_si256(a, b, 0x31));
    }

    static T add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T mulhi16(T a, T b) { return _mm256_mulhi_epi16(a, b); }
    static T mulhiu16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    static T mulhrs16(T a, T b) { return _mm256_mulhrs_epi16(a, b); }
    static T or_(T a, T b) { return _mm256_or_si256(a, b); }
    static T xor_(T a, T b) { return _mm256_xor_si256(a, b); }
    template <int n> static T slli16(T a) { return _mm256_slli_epi16(a, n); }
    template <int n> static T srli16(T a) { return _mm256_srli_epi16(a, n); }
    template <int n> static T srai16(T a) { return _mm256_srai_epi16(a, n); }
    template <int n> static T srli32(T a) { return _mm256_srli_epi32(a, n); }
    static T abs16(T a) { return _mm256_abs_epi16(a); }
    static T sign16(T a, T b) { return _mm256_sign_epi16(a, b); }
    static T cmpgt16(T a, T b) { return _mm256_cmpgt_epi16(a, b); }
    static T blendFirst16(T a, T b) { return _mm256_blend_epi16(a, b, 0x01); }
    static T blendOdd16(T a, T b) { return _mm256_blend_epi16(a, b, 0xaa); }
    static T madd(T a, T b) { return _mm256_madd_epi16(a, b); }
    static T maddubs(T a, T b) { return _mm256_maddubs_epi16(a, b); }
    static T add32(T a, T b) { return _mm256_add_epi32(a, b); }
    static T packs16(T a, T b) { return _mm256_packs_epi16(a, b); }
    static T shuffleBytes(T a, T b) { return _mm256_shuffle_epi8(a, b); }
    static T unpacklo16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
    static T unpackhi16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
    static T unpacklo32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T unpackhi32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    static T unpacklo64(T a, T b) { return _mm256_unpacklo_epi64(a, b); }
    static T unpackhi64(T a, T b) { return _mm256_unpackhi_epi64(a, b); }
    static uint32_t zeroBytes(T a) { return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, zero()))); }
};
#endif

} // namespace
} // namespace vmx
