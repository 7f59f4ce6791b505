#pragma once

#include "sender/capture/CaptureTypes.h"
#include "vamu/platform/audio/LoopbackCapture.h"

#include <memory>

namespace orva::sender {

// Everything the computer plays except this program, as planar blocks for `onAudio`.
// None when sound cannot be had; then *note says why (sending goes on without sound).
std::unique_ptr<vamu::platform::LoopbackCapture> startSystemSound(AudioCallback onAudio, QString *note);

} // namespace orva::sender
