/*
 * Walks a frame front to back and records where each slice's streams lie, without decoding or
 * copying them. parse reads one of two header forms, checks the slice count against the geometry,
 * then runs readRecords over the DC records and, if bytes remain, over the AC records. Both passes
 * advance the same offset, so the AC records begin where the DC pass ended.
 */
#include "decoder/FrameIndex.h"

#include "common/Tables.h"

namespace vmx {

namespace {

uint32_t readLength(const uint8_t *p)
{
    // Each byte is widened first, since p[3] << 24 would overflow a signed int from 128 up. Bytes
    // 10, 1, 0, 0 give 10 + 256 = 266.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads `slices` records (length field + stream) from `offset`; false when one runs past the end or
// exceeds `limit`.
bool readRecords(const uint8_t *data, size_t length, size_t &offset, int slices, size_t limit,
                 std::vector<FrameIndex::Stream> &streams, std::string &error, const char *kind)
{
    streams.resize(static_cast<size_t>(slices));
    for (int s = 0; s < slices; ++s) {
        // offset must not exceed length on entry, or this unsigned subtraction wraps; the checks
        // below keep that true for later slices.
        if (length - offset < 4) {
            error = std::string("buffer overflow: the ") + kind + " length of slice " + std::to_string(s)
                    + " is past the end of the frame";
            return false;
        }
        const size_t streamLength = readLength(data + offset);
        offset += 4;
        if (streamLength > limit) {
            error = std::string("buffer overflow: the ") + kind + " stream of slice " + std::to_string(s) + " holds "
                    + std::to_string(streamLength) + " bytes, more than the " + std::to_string(limit) + " allowed";
            return false;
        }
        if (streamLength > length - offset) {
            error = std::string("buffer overflow: the ") + kind + " stream of slice " + std::to_string(s)
                    + " runs past the end of the frame";
            return false;
        }
        // The stored offset skips the length field: a record at 4 with length 16 gives {8, 16},
        // and the next record starts at 24.
        streams[static_cast<size_t>(s)] = {offset, streamLength};
        offset += streamLength;
    }
    return true;
}

} // namespace

std::string FrameIndex::parse(const uint8_t *data, size_t length, const Geometry &geometry, FrameIndex &index)
{
    index = FrameIndex{};
    if (data == nullptr || length == 0)
        return "no frame data";
    if (length < static_cast<size_t>(kMinFrameBytes))
        return "buffer overflow: a frame has at least " + std::to_string(kMinFrameBytes) + " bytes, this one "
               + std::to_string(length);

    size_t offset = 0;
    int format = data[0];
    if (format == kFormatExtended) {
        index.dcShift = data[1];
        format = data[2];
        index.quality = data[3];
        offset = kExtendedHeaderBytes;
        if (index.dcShift > kMaxDcShift)
            return "invalid DC shift " + std::to_string(index.dcShift);
    } else if (format == kFormatProgressive || format == kFormatInterlaced) {
        index.quality = data[1];
        offset = kShortHeaderBytes;
    } else {
        return "invalid codec format: first byte " + std::to_string(format);
    }
    if (format == kFormatInterlaced)
        return "interlaced frames are not supported";
    // Only the extended header can get here with another value, because its real format byte
    // follows the DC shift.
    if (format != kFormatProgressive)
        return "invalid codec format: format byte " + std::to_string(format);
    // Both header forms end with the slice count, so it is the byte just before the first record.
    const int sliceByte = data[offset - 1];
    if (!geometry.sliceCountByteAccepted(sliceByte))
        return "invalid slice count: the frame says " + std::to_string(sliceByte) + ", the picture size needs "
               + std::to_string(geometry.slices);
    index.level = levelForQuality(index.quality);

    std::string error;
    if (!readRecords(data, length, offset, geometry.slices, static_cast<size_t>(geometry.maxDcBytesPerSlice()),
                     index.dc, error, "DC"))
        return error;
    index.previewLength = offset;
    if (offset == length)
        return {};
    if (!readRecords(data, length, offset, geometry.slices, static_cast<size_t>(geometry.maxAcBytesPerSlice()),
                     index.ac, error, "AC"))
        return error;
    // Set only after every AC record has passed, so a refused frame keeps it false even if ac is
    // partly filled.
    index.hasAc = true;
    return {};
}

} // namespace vmx
