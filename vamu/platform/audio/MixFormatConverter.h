#pragma once

#include <cstdint>
#include <vector>

namespace vamu::platform {

// How the samples of a device's own format are stored, little-endian and interleaved.
// Int24 is three bytes a sample; 24 valid bits in a 32-bit container count as Int32.
enum class SampleEncoding { Float32, Int16, Int24, Int32 };

struct MixFormat
{
    SampleEncoding encoding = SampleEncoding::Float32;
    int channels = 2;
    int sampleRate = 48000;
};

// Turns a device's own format into what the program carries: interleaved stereo 32-bit
// float at 48000 Hz. A mono device is heard on both sides; of more channels the first two
// (front left and right) are taken. Another rate is resampled linearly, continuing across
// blocks, so a steady stream gives steady blocks without clicks at their joins. Its buffer
// only grows. One thread.
class MixFormatConverter
{
public:
    static constexpr int kSampleRate = 48000;

    explicit MixFormatConverter(MixFormat from);

    // True when the device's format is already the program's.
    bool passesThrough() const;
    // The block as stereo float at 48000 Hz: *frames in, the converted count out. The
    // pointer stays valid until the next call. Null (and 0 frames) when nothing is due yet.
    const float *convert(const void *data, int *frames);

private:
    float sampleAt(const uint8_t *frame, int channel) const;

    const MixFormat m_from;
    const int m_bytesPerSample;
    const double m_step; // input frames per output frame
    std::vector<float> m_stereo;
    std::vector<float> m_out;
    // The last input frame of the previous block, and where the next output frame lies,
    // counted in input frames from it.
    float m_last[2] = {0.0f, 0.0f};
    double m_position = 1.0;
};

} // namespace vamu::platform
