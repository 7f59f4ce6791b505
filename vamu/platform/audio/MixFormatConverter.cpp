/*
 * Brings a device's audio blocks to interleaved stereo float at 48000 Hz in up to two stages. Each
 * frame is first decoded into m_stereo, then, if the rate differs, interpolated into m_out. Data
 * already in that form skips both. The resampler carries its position and the last input frame
 * from one call to the next, so blocks must arrive in stream order.
 */
#include "vamu/platform/audio/MixFormatConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vamu::platform {

namespace {

int bytesPerSample(SampleEncoding encoding)
{
    switch (encoding) {
    case SampleEncoding::Int16:
        return 2;
    case SampleEncoding::Int24:
        return 3;
    case SampleEncoding::Float32:
    case SampleEncoding::Int32:
        break;
    }
    return 4;
}

} // namespace

// Zero or negative channels and rates become 1, which keeps the step above zero. The step reads
// the clamped m_from, so m_from must stay declared before it.
MixFormatConverter::MixFormatConverter(MixFormat from)
    : m_from{from.encoding, std::max(from.channels, 1), std::max(from.sampleRate, 1)}
    , m_bytesPerSample(bytesPerSample(from.encoding))
    , m_step(double(m_from.sampleRate) / kSampleRate)
{
}

bool MixFormatConverter::passesThrough() const
{
    return m_from.encoding == SampleEncoding::Float32 && m_from.channels == 2 && m_from.sampleRate == kSampleRate;
}

float MixFormatConverter::sampleAt(const uint8_t *frame, int channel) const
{
    const uint8_t *p = frame + channel * m_bytesPerSample;
    switch (m_from.encoding) {
    case SampleEncoding::Float32: {
        float value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    case SampleEncoding::Int16: {
        int16_t value;
        std::memcpy(&value, p, sizeof value);
        return float(value) / 32768.0f;
    }
    case SampleEncoding::Int24: {
        // The three bytes go to the top of the word so that the sample's sign bit becomes the
        // word's: 00 00 80 gives -1.0.
        const int32_t value = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
        return float(double(value) / 2147483648.0);
    }
    case SampleEncoding::Int32: {
        int32_t value;
        std::memcpy(&value, p, sizeof value);
        return float(double(value) / 2147483648.0);
    }
    }
    return 0.0f;
}

const float *MixFormatConverter::convert(const void *data, int *frames)
{
    const int in = std::max(*frames, 0);
    *frames = 0;
    if (!data || in == 0)
        return nullptr;
    if (passesThrough()) {
        *frames = in;
        // No copy here: the result is the caller's own block and lives only as long as that does.
        return static_cast<const float *>(data);
    }

    const auto *bytes = static_cast<const uint8_t *>(data);
    const size_t frameBytes = size_t(m_from.channels) * size_t(m_bytesPerSample);
    if (m_stereo.size() < size_t(in) * 2)
        m_stereo.resize(size_t(in) * 2);
    for (int i = 0; i < in; ++i) {
        const uint8_t *frame = bytes + size_t(i) * frameBytes;
        const float left = sampleAt(frame, 0);
        m_stereo[size_t(i) * 2] = left;
        m_stereo[size_t(i) * 2 + 1] = m_from.channels > 1 ? sampleAt(frame, 1) : left;
    }
    if (m_from.sampleRate == kSampleRate) {
        *frames = in;
        return m_stereo.data();
    }

    // Input frame 0 is the previous block's last one; frame k (k >= 1) is this block's k - 1.
    const auto at = [&](int index, int channel) {
        return index == 0 ? m_last[channel] : m_stereo[size_t(index - 1) * 2 + size_t(channel)];
    };
    // An upper bound on the output. 441 frames at 44100 Hz have a step of 0.91875, so the first
    // block yields 479 frames, within the bound.
    const size_t most = size_t(std::ceil(double(in) / m_step)) + 2;
    if (m_out.size() < most * 2)
        m_out.resize(most * 2);
    size_t out = 0;
    while (out < most) {
        const int index = int(m_position);
        // Interpolation needs the frame after index too; without it, the output waits for the next
        // block.
        if (index + 1 > in)
            break;
        const float fraction = float(m_position - index);
        for (int channel = 0; channel < 2; ++channel) {
            const float a = at(index, channel);
            m_out[out * 2 + size_t(channel)] = a + (at(index + 1, channel) - a) * fraction;
        }
        ++out;
        m_position += m_step;
    }
    // Rebased onto this block's last frame, which becomes frame 0: in that example 441.08125
    // becomes 0.08125. With a large step it can lie beyond the whole next block, which then yields
    // null.
    m_position -= in;
    m_last[0] = m_stereo[size_t(in - 1) * 2];
    m_last[1] = m_stereo[size_t(in - 1) * 2 + 1];
    *frames = int(out);
    return out ? m_out.data() : nullptr;
}

} // namespace vamu::platform
