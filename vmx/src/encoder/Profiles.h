#pragma once

#include <optional>

namespace vmx {

// What a profile sets for one picture height: the frame-size window rate control aims for, the lowest
// quality it may fall to, and the DC precision shift.
struct ProfileSettings {
    int targetMin = 0; // bytes per frame
    int targetMax = 0;
    int minQuality = 0;
    int dcShift = 0;
};

// Null for an unknown profile. Profile 0 is profile 99.
std::optional<ProfileSettings> profileSettings(int profile, int height);

} // namespace vmx
