#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vmx {

// Decodes VMX frames of one picture size. The size, the alpha flag and the colour matrix are not in
// the frame: the sender's video header carries them, and the decoder is created with them.
// Not thread-safe: one caller at a time; the decoder spreads each picture over its own workers.
class Decoder {
public:
    // Null when the size is refused: odd width, outside 16x16..7680x4320, or a height of 4081..4304
    // rows, whose slice count (256..269) the one-byte field of a frame cannot hold.
    // alpha: whether frames carry an alpha plane. colorSpace: 601, 709, or 0 to choose by height.
    static std::unique_ptr<Decoder> create(int width, int height, bool alpha, int colorSpace);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Checks the frame's header and record lengths and keeps a copy of it. A frame cut right after
    // its DC records (the preview prefix) loads too, but then only the preview decoders accept it.
    // false: rejected, and lastError() says why; the previously loaded frame is then gone.
    bool load(const uint8_t *data, size_t length);

    // Decode the loaded frame into width x height pixels, 4 bytes each (B, G, R, X/A), rows
    // `stride` bytes apart. BGRX writes 255 in the fourth byte; so does BGRA on a decoder created
    // without alpha. false with a reason when nothing is loaded, the frame holds only its preview
    // part, the buffer is unusable, or the data is damaged: a damaged frame is still decoded as far
    // as it goes, so the picture is written but wrong in places.
    bool decodeBgrx(uint8_t *dst, int stride);
    bool decodeBgra(uint8_t *dst, int stride);

    // The 1/8-scale preview built from the DC values alone.
    int previewWidth() const;
    int previewHeight() const;
    bool decodePreviewBgrx(uint8_t *dst, int stride);
    bool decodePreviewBgra(uint8_t *dst, int stride);

    std::string lastError() const;

    int width() const;
    int height() const;
    bool hasAlpha() const;
    int colorMatrix() const; // 601 or 709, as resolved at creation
    int quality() const;     // quality byte of the loaded frame, 0 when none is loaded
    int threads() const;
    void setThreads(int count); // >0 and different: replaces the workers

private:
    struct Private;
    explicit Decoder(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace vmx
