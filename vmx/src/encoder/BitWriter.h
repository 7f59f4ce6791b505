#pragma once

#include "encoder/ByteBuffer.h"

#include <cstdint>
#include <cstring>

namespace vmx {

// Appends bits, most significant first, to a ByteBuffer. Bits collect in a 64-bit word and go out
// 32 at a time; the buffer grows when fewer than 4 bytes are left.
class BitWriter {
public:
    explicit BitWriter(ByteBuffer &out)
        : out_(out)
    {
        out_.reserve(out_.size() + kMinSpace);
        next_ = out_.data() + out_.size();
        end_ = out_.data() + out_.capacity();
    }

    // The low `count` bits of `bits` (1..32; the bits above them must be zero).
    void put(uint32_t bits, int count)
    {
        pending_ |= uint64_t{bits} << (64 - used_ - count);
        used_ += count;
        if (used_ >= 32)
            flushWord();
    }

    // Pads with zero bits to the next byte boundary.
    void alignToByte()
    {
        used_ = (used_ + 7) & ~7;
        if (used_ == 32)
            flushWord();
    }

    // Writes out what is pending (after alignToByte) and sets the buffer's size.
    void finish()
    {
        alignToByte();
        if (end_ - next_ < 4)
            grow();
        for (; used_ > 0; used_ -= 8) {
            *next_++ = static_cast<uint8_t>(pending_ >> 56);
            pending_ <<= 8;
        }
        out_.setSize(static_cast<size_t>(next_ - out_.data()));
    }

private:
    static constexpr size_t kMinSpace = 4096;

    void flushWord()
    {
        if (end_ - next_ < 4)
            grow();
        const uint32_t word = __builtin_bswap32(static_cast<uint32_t>(pending_ >> 32));
        std::memcpy(next_, &word, 4);
        next_ += 4;
        pending_ <<= 32;
        used_ -= 32;
    }

    void grow()
    {
        const size_t written = static_cast<size_t>(next_ - out_.data());
        out_.setSize(written);
        out_.reserve(2 * out_.capacity() + kMinSpace);
        next_ = out_.data() + written;
        end_ = out_.data() + out_.capacity();
    }

    ByteBuffer &out_;
    uint8_t *next_;
    uint8_t *end_;
    uint64_t pending_ = 0;
    int used_ = 0;
};

} // namespace vmx
