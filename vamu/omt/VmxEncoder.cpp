/*
 * Turns raw pictures into compressed bytes with a codec instance kept between calls. encode()
 * first has prepare() reuse or replace that instance, then compresses the picture and saves it
 * into the caller's array behind the bytes already there. prepare() also sets the buffer size that
 * encode() makes room for.
 */
#include "vamu/omt/VmxEncoder.h"

#include "vmx/Encoder.h"

#include <algorithm>

namespace vamu::omt {

namespace {
constexpr int kQualityLow = 1;
constexpr int kQualityHigh = 100;
// Room for the frame and slice headers on top of an uncompressed picture.
constexpr qsizetype kBufferHeadroom = 65536;
} // namespace

VmxEncoder::VmxEncoder() = default;
VmxEncoder::~VmxEncoder() = default;

int VmxEncoder::profileForQuality(int quality)
{
    // Exactly 1 and 100 leave the standard profile; 0, 50 and 99 all give it, so moving among
    // those re-creates nothing in prepare().
    switch (quality) {
    case kQualityLow:
        return kProfileLow;
    case kQualityHigh:
        return kProfileHigh;
    default:
        return kProfileStandard;
    }
}

QSize VmxEncoder::encodableSize(int width, int height)
{
    int rows = std::min(height, kMaxHeight);
    // 4200 rows become 4080, while 4400 were already cut to 4320 and stay there. Nothing is
    // raised: sizes under kMinSize pass through and prepare() refuses them.
    if (rows > kLastHeightBeforeSliceGap && rows < kFirstHeightAfterSliceGap)
        rows = kLastHeightBeforeSliceGap;
    return QSize(std::min(width, kMaxWidth), rows);
}

bool VmxEncoder::prepare(int width, int height, int quality, int fps)
{
    if (width < kMinSize || height < kMinSize || width > kMaxWidth || height > kMaxHeight)
        return false;
    const int profile = profileForQuality(quality);
    // m_instance is tested as well because a failed create leaves the old sizes standing without
    // an instance.
    if (m_instance && width == m_width && height == m_height && profile == m_profile && fps == m_fps)
        return true;

    // The codec tunes its quality to its data-rate target picture by picture; a new instance
    // starts from what the old one had reached instead of from scratch.
    int carriedQuality = -1;
    if (m_instance) {
        carriedQuality = m_instance->quality();
        m_instance.reset();
    }
    m_instance = vmx::Encoder::create(width, height, profile, vmx::ColorSpaceUndefined);
    if (!m_instance)
        return false;
    ++m_instancesCreated;
    if (fps > 60)
        m_instance->setThreads(m_instance->threads() * 2);
    if (carriedQuality >= 0)
        m_instance->setQuality(carriedQuality);

    m_width = width;
    m_height = height;
    m_profile = profile;
    m_fps = fps;
    // 1920 x 1080 needs 8294400 + 65536 = 8359936 bytes, unless the cap is lower.
    m_bufferSize = std::min(qsizetype(width) * height * 4 + kBufferHeadroom, kMaxBufferSize);
    return true;
}

bool VmxEncoder::encode(const uint8_t *pixels, int stride, int width, int height, bool alpha, int quality, int fps,
                        QByteArray *out, qsizetype offset, int *previewLength)
{
    if (!pixels || !out || offset < 0 || offset > out->size())
        return false;
    if (!prepare(width, height, quality, fps))
        return false;
    const int result = alpha ? m_instance->encodeBgra(pixels, stride, false)
                             : m_instance->encodeBgrx(pixels, stride, false);
    if (result != 0)
        return false;
    const qsizetype sizeBefore = out->size();
    // Resizing may move the data, so the write pointer has to be taken after it.
    out->resize(offset + m_bufferSize);
    const int written = m_instance->save(reinterpret_cast<uint8_t *>(out->data() + offset), int(m_bufferSize));
    if (written < 1) {
        out->resize(sizeBefore);
        return false;
    }
    // With offset 100 and 5000 bytes written, out ends at 5100.
    out->resize(offset + written);
    if (previewLength)
        *previewLength = m_instance->previewLength();
    return true;
}

int VmxEncoder::threads() const
{
    return m_instance ? m_instance->threads() : 0;
}

int VmxEncoder::quality() const
{
    return m_instance ? m_instance->quality() : 0;
}

} // namespace vamu::omt
