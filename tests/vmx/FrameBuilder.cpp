/*
 * Builds the bytes of a frame whose planes are flat, so that each slice needs only one DC step per
 * plane and runs of zeros. The bit writer packs codes from the top bit of each byte down, and
 * every plane starts on a byte boundary. Each slice yields one DC and one AC stream, written after
 * a short header as length-prefixed records.
 */
#include "tests/vmx/FrameBuilder.h"

#include "common/Geometry.h"

namespace vmxtest {

// Writes the low count bits of value, highest first: bits(5, 3) into an empty writer leaves 0xA0.
void BitWriter::bits(uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (used_ == 0)
            bytes_.push_back(0);
        if ((value >> i) & 1)
            bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
        used_ = (used_ + 1) & 7;
    }
}

// m must not be 0, for which the leading-zero count is undefined. For m = 5, three bits are
// significant, so two zeros and then 101 are written.
void BitWriter::expGolomb(uint64_t m)
{
    const int significant = 64 - __builtin_clzll(m);
    bits(0, significant - 1);
    bits(m, significant);
}

void BitWriter::dcDifference(int diff)
{
    if (diff == 0)
        bits(3, 2);
    else
        value(diff);
}

// New bytes start as 0, so the bits skipped here are already zero padding.
void BitWriter::align() { used_ = 0; }

std::vector<uint8_t> BitWriter::take()
{
    used_ = 0;
    return std::move(bytes_);
}

namespace {
// The length goes lowest byte first: 300 becomes 2C 01 00 00.
void appendRecord(std::vector<uint8_t> &frame, const std::vector<uint8_t> &stream)
{
    const auto length = static_cast<uint32_t>(stream.size());
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<uint8_t>(length >> (8 * i)));
    frame.insert(frame.end(), stream.begin(), stream.end());
}
} // namespace

std::vector<uint8_t> FlatFrame::build() const
{
    const vmx::Geometry g = *vmx::Geometry::make(width, height, alpha);
    std::vector<uint8_t> frame;
    if (dcShift > 0)
        frame = {3, static_cast<uint8_t>(dcShift), 1, static_cast<uint8_t>(quality)};
    else
        frame = {1, static_cast<uint8_t>(quality)};
    // A negative sliceCountByte selects the geometry's value; any other, 0 included, overrides it.
    frame.push_back(static_cast<uint8_t>(sliceCountByte >= 0 ? sliceCountByte : g.sliceCountByte()));

    std::vector<std::vector<uint8_t>> dcStreams, acStreams;
    for (int s = 0; s < g.slices; ++s) {
        BitWriter dc, ac;
        for (int p = 0; p < g.planes; ++p) {
            // Mid grey: Y and A at their level (DC 0), U and V at 128 (DC 8 x 128).
            const int firstDc = (p == vmx::PlaneU || p == vmx::PlaneV ? 1024 : 0) >> dcShift;
            const int blocks = g.blocksPerSlice(p);
            for (int b = 0; b < blocks; ++b)
                dc.dcDifference(b == 0 ? firstDc : 0);
            dc.align();
            // Cuts the plane's 64 positions per block into runs of at most maxRun, which must be
            // above 0 for the loop to end. With 32 blocks and maxRun 1000 the runs are 1000, 1000
            // and 48.
            for (uint64_t left = 64 * uint64_t(blocks); left > 0;) {
                const uint64_t n = left < maxRun ? left : maxRun;
                ac.run(n);
                left -= n;
            }
            ac.align();
        }
        dcStreams.push_back(dc.take());
        acStreams.push_back(ac.take());
    }
    // The DC records of all slices precede the first AC record, which is why the streams are
    // collected first.
    for (const auto &stream : dcStreams)
        appendRecord(frame, stream);
    for (const auto &stream : acStreams)
        appendRecord(frame, stream);
    return frame;
}

} // namespace vmxtest
