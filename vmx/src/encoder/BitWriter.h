#pragma once

#include "encoder/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vmx {

// Appends bits, most significant first, to a ByteBuffer. Every put stores the whole 64-bit word it
// collects bits in and then advances by the complete bytes, so there is no branch per code; the
// caller makes room with reserve() beforehand. Cheap to copy: hot loops work on a local copy so that
// its state stays in registers, then copy it back.
class BitWriter {
public:
    explicit BitWriter(ByteBuffer &out) : out_(&out), next_(out.data() + out.size()), end_(out.data() + out.capacity())
    {
    }

    // Room for `bytes` more bytes of codes.
    void reserve(size_t bytes)
    {
        if (static_cast<size_t>(end_ - next_) < bytes + kWordBytes)
            grow(bytes + kWordBytes);
    }

    // Most bits one put takes: up to 7 of an incomplete byte stay in the word.
    static constexpr uint32_t kMaxPutBits = 57;

    // The low `count` bits of `bits` (1..kMaxPutBits; the bits above them must be zero).
    // The new bits enter at the bottom of the word, so the only chain from one put to the next is a
    // shift and an or; bits above the `used_` lowest ones are old and get shifted out on store.
    // Counts are unsigned and 64 bits wide so that no sign extension sits in the chain of a put, and
    // the left shift by 64 - used_ is taken as -used_ modulo 64 (used_ is 1..64 here), which the
    // shift instruction applies by itself.
    void put(uint64_t bits, uint32_t count)
    {
        pending_ = pending_ << count | bits;
        used_ += count;
        const uint64_t word = __builtin_bswap64(pending_ << ((0 - used_) & 63));
        std::memcpy(next_, &word, kWordBytes);
        next_ += used_ >> 3;
        used_ &= 7;
    }

    // Pads with zero bits to the next byte boundary (the padded byte is already stored).
    void alignToByte()
    {
        next_ += used_ > 0 ? 1 : 0;
        used_ = 0;
    }

    // Aligns and sets the buffer's size to what was written.
    void finish()
    {
        alignToByte();
        out_->setSize(static_cast<size_t>(next_ - out_->data()));
    }

private:
    static constexpr size_t kWordBytes = 8;

    void grow(size_t bytes)
    {
        const size_t written = static_cast<size_t>(next_ - out_->data());
        out_->setSize(written + (used_ > 0 ? 1 : 0));
        out_->reserve(2 * out_->capacity() + bytes);
        next_ = out_->data() + written;
        end_ = out_->data() + out_->capacity();
    }

    ByteBuffer *out_;
    uint8_t *next_;
    uint8_t *end_;
    uint64_t pending_ = 0; // the lowest `used_` bits are not yet complete to a byte
    uint64_t used_ = 0;    // 0..7 between puts
};

} // namespace vmx
