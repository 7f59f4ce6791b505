#pragma once

namespace vmx {

struct ProfileSettings;

// The quality a setQuality(requested) call leaves: within [minQuality, 98], rounded down to a quality
// that has a quantisation level.
int clampQuality(int requested, int minQuality);

// The quality for the next frame after a frame of `frameBytes` was written at `quality`: up when the
// frame fell short of the profile's window, down when it overshot, in the steps receivers' senders use.
int nextQuality(int quality, int frameBytes, const ProfileSettings &profile);

} // namespace vmx
