#pragma once

#include "sender/capture/CaptureTypes.h"

#include <vector>

namespace orva::sender {

// Turns the system sound's interleaved stereo blocks into the planar blocks the sender
// takes. Its buffer only grows, so steady capture allocates nothing. One thread.
class AudioDeinterleaver
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    explicit AudioDeinterleaver(AudioCallback onAudio)
        : m_onAudio(std::move(onAudio))
    {
    }

    void operator()(const float *interleaved, int frames);

private:
    AudioCallback m_onAudio;
    std::vector<float> m_planar;
};

} // namespace orva::sender
