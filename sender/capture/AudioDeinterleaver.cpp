/*
 * Splits interleaved left and right samples into two consecutive runs in a reused buffer and hands
 * that to the callback before returning.
 */
#include "sender/capture/AudioDeinterleaver.h"

namespace orva::sender {

void AudioDeinterleaver::operator()(const float *interleaved, int frames)
{
    if (!m_onAudio || !interleaved || frames <= 0)
        return;
    const size_t n = size_t(frames);
    if (m_planar.size() < n * kChannels)
        m_planar.resize(n * kChannels);
    float *left = m_planar.data();
    // Follows this block's n samples, wherever the larger buffer ends.
    float *right = left + n;
    for (size_t i = 0; i < n; ++i) {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
    m_onAudio(m_planar.data(), kChannels, frames, kSampleRate);
}

} // namespace orva::sender
