#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vmx {

// Reads one slice stream most significant bit first. It never reads outside [data, data + size):
// past the end it delivers 1 bits, which decode as the shortest codes (runs of one zero), so a
// decoder that over-reads a damaged stream still ends quickly; overran() then tells.
class BitReader {
public:
    // The longest Exp-Golomb prefix a valid stream holds: runs reach 122,880 (17 significant bits)
    // and values 32,767 (m < 65,536). Longer prefixes mark the stream as damaged.
    static constexpr int kMaxPrefix = 16;

    BitReader(const uint8_t *data, size_t size) : start_(data), pos_(data), end_(data + size) { refill(); }

    // Next bit without consuming it.
    bool peekBit() const { return (cache_ >> 63) != 0; }
    uint64_t cache() const { return cache_; }
    int cachedBits() const { return bits_; }

    void skip(int n)
    {
        cache_ <<= n;
        bits_ -= n;
        if (bits_ < kMinCached)
            refill();
    }

    // Exp-Golomb code m >= 1. A prefix longer than kMaxPrefix marks the stream damaged and returns
    // 2^(kMaxPrefix + 1) without consuming anything: large enough to end the current block.
    uint32_t readExpGolomb()
    {
        const int zeros = __builtin_clzll(cache_ | 1);
        if (zeros > kMaxPrefix) {
            damaged_ = true;
            return 1u << (kMaxPrefix + 1);
        }
        const int length = 2 * zeros + 1;
        const auto m = static_cast<uint32_t>(cache_ >> (64 - length));
        skip(length);
        return m;
    }

    // Skips to the next byte boundary: every plane segment starts on a fresh byte.
    void alignToByte() { skip(bits_ & 7); }

    bool damaged() const { return damaged_; }
    void markDamaged() { damaged_ = true; }
    // Whether more bits were consumed than the stream holds.
    bool overran() const
    {
        const size_t consumedBytes = static_cast<size_t>(pos_ - start_) + virtualBytes_;
        return consumedBytes * 8 - static_cast<size_t>(bits_) > static_cast<size_t>(end_ - start_) * 8;
    }

private:
    // Enough for the longest valid code (a run: 1 + 33 bits) after any refill.
    static constexpr int kMinCached = 40;

    void refill()
    {
        if (end_ - pos_ >= 8) {
            uint64_t word;
            std::memcpy(&word, pos_, 8);
            cache_ |= __builtin_bswap64(word) >> bits_;
            pos_ += (63 - bits_) >> 3;
            bits_ |= 56;
            return;
        }
        while (bits_ <= 56) {
            uint64_t byte = 0xFF;
            if (pos_ < end_)
                byte = *pos_++;
            else
                ++virtualBytes_;
            cache_ |= byte << (56 - bits_);
            bits_ += 8;
        }
    }

    const uint8_t *start_;
    const uint8_t *pos_;
    const uint8_t *end_;
    uint64_t cache_ = 0;
    int bits_ = 0;
    size_t virtualBytes_ = 0;
    bool damaged_ = false;
};

} // namespace vmx
