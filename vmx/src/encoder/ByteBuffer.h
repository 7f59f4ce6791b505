#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vmx {

// A growable byte array that keeps its memory from frame to frame and never clears it: the coded
// streams of a slice are written straight into it.
class ByteBuffer {
public:
    const uint8_t *data() const { return data_.get(); }
    uint8_t *data() { return data_.get(); }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    void setSize(size_t size) { size_ = size; }

    // Keeps the first size() bytes.
    void reserve(size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        if (size_ > 0)
            std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace vmx
