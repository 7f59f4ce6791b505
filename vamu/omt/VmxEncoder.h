#pragma once

#include "vamu/omt/OmtFrame.h"

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

#include <cstdint>
#include <memory>

namespace vmx {
class Encoder;
}

namespace vamu::omt {

// Keeps one codec instance alive from picture to picture and re-creates it only when the
// picture size, the profile or the frame rate changes, because creating one (with its worker
// threads) is costly. Not thread-safe: the sender calls it under its video lock.
class VmxEncoder
{
public:
    static constexpr int kProfileLow = 133;
    static constexpr int kProfileStandard = 166;
    static constexpr int kProfileHigh = 199;
    static constexpr int kMinSize = 16;
    static constexpr int kMaxWidth = 7680;
    static constexpr int kMaxHeight = 4320;
    // Heights above this one and below 4305 give slice counts the format cannot store.
    static constexpr int kLastHeightBeforeSliceGap = 4080;
    static constexpr int kFirstHeightAfterSliceGap = 4305;
    // A compressed picture must still fit into one video frame with its header, or every
    // receiver would refuse the frame and drop the connection; larger pictures are skipped.
    static constexpr qsizetype kMaxBufferSize = kMaxFrameDataLength - kVideoHeaderSize;

    VmxEncoder();
    ~VmxEncoder();
    VmxEncoder(const VmxEncoder &) = delete;
    VmxEncoder &operator=(const VmxEncoder &) = delete;

    static int profileForQuality(int quality);
    // The part of a width x height picture the codec takes, keeping its top left corner: at
    // most 7680 x 4320, and 4080 rows for pictures 4081 to 4304 rows high (their slice count
    // does not fit the format's header byte, and receivers refuse such frames). Cutting costs
    // no copy, where padding would copy the whole picture every time; at most 224 rows at the
    // bottom are left out.
    static QSize encodableSize(int width, int height);

    // Compresses one blue-green-red-alpha picture straight into `out` from byte `offset` on,
    // so a frame's headers can go in front without copying the picture again: on success
    // out ends with exactly the compressed bytes (what lay before `offset` stays) and
    // previewLength says how many leading bytes of them form the low-detail preview. An
    // out that is not shared and holds offset + bufferSize() bytes is not allocated anew.
    // On failure out keeps its size and previewLength is left alone.
    bool encode(const uint8_t *pixels, int stride, int width, int height, bool alpha, int quality, int fps,
                QByteArray *out, qsizetype offset, int *previewLength);
    bool prepare(int width, int height, int quality, int fps);

    bool hasInstance() const { return m_instance != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int profile() const { return m_profile; }
    int fps() const { return m_fps; }
    // Room the compressed picture may need at most; set by prepare().
    qsizetype bufferSize() const { return m_bufferSize; }
    // Worker threads and quality of the current instance; 0 without one.
    int threads() const;
    int quality() const;
    // How many instances were created so far; tells a re-creation from a reuse.
    quint64 instancesCreated() const { return m_instancesCreated; }

private:
    std::unique_ptr<vmx::Encoder> m_instance;
    int m_width = 0;
    int m_height = 0;
    int m_profile = 0;
    int m_fps = 0;
    qsizetype m_bufferSize = 0;
    quint64 m_instancesCreated = 0;
};

} // namespace vamu::omt
