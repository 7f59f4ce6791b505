#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vmx {

// Colour matrix of the picture. Undefined lets the codec choose from the height (BT.709 from 720
// rows on, BT.601 below), which is what a receiver created with Undefined assumes too.
enum ColorSpace : int { ColorSpaceUndefined = 0, ColorSpaceBt601 = 601, ColorSpaceBt709 = 709 };

// Results of encodeBgra / encodeBgrx other than 0 (success).
enum EncodeError : int {
    EncodeInvalidParameters = 6, // null pixels, or a stride shorter than one row of pixels
    EncodeFrameTooLarge = 7,     // no quality level keeps every slice within a receiver's limits
};

// Compresses pictures of one size into VMX frames, one frame at a time: encode, then save.
// The quality moves from frame to frame to keep each frame within the profile's size targets.
// Not thread-safe: one caller at a time; the encoder spreads each picture over its own workers.
class Encoder {
public:
    // Null when the size is refused (odd width, outside 16x16..7680x4320, or a height of 4081..4304
    // rows, whose slice count no receiver accepts), the profile is unknown (known: 0 = 99, 33, 66,
    // 99, 133, 166, 199) or the colour space is not one of ColorSpace.
    static std::unique_ptr<Encoder> create(int width, int height, int profile, int colorSpace);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Encodes width x height pixels of 4 bytes (B, G, R, A/X), rows `stride` bytes apart. BGRA codes
    // the fourth byte as an alpha plane, BGRX ignores it. Frames are always coded progressive:
    // `interlaced` is accepted for callers of the usual codec interface and has no effect.
    // 0 on success, else an EncodeError (lastError() says why).
    int encodeBgra(const uint8_t *pixels, int stride, bool interlaced);
    int encodeBgrx(const uint8_t *pixels, int stride, bool interlaced);

    // Writes the last encoded frame and then adjusts the quality for the next one from its size.
    // Returns the bytes written; 0 (nothing written, quality unchanged) when dst is null, nothing
    // has been encoded yet or the frame does not fit in `capacity`.
    int save(uint8_t *dst, int capacity);
    // Bytes of the last encoded frame as save() writes it; 0 before the first encode.
    int frameLength() const;
    // The leading bytes of the last encoded frame that decode on their own as the 1/8 preview.
    int previewLength() const;
    // The most bytes a frame of this size can take (a buffer this large never makes save() fail).
    int maxFrameLength() const;

    // The quality the next frame is coded at.
    int quality() const;
    // Kept within the profile's minimum quality and 98, and rounded down to a quality the codec has.
    void setQuality(int quality);

    int threads() const;
    // >0 and different: replaces the workers. The output does not depend on the count.
    void setThreads(int count);

    // Zero runs of 65,536 positions or more (only in flat areas at widths of 4096 and more) are split
    // into several shorter run codes by default, because some receivers misread the longer codes.
    // Off writes each run as a single code, byte for byte like other VMX encoders.
    void setSplitLongRuns(bool split);

    std::string lastError() const;

private:
    struct Private;
    explicit Encoder(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace vmx
