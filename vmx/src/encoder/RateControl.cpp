#include "encoder/RateControl.h"

#include "common/Tables.h"
#include "encoder/Profiles.h"

#include <algorithm>

namespace vmx {

namespace {
constexpr int kHighestSettableQuality = 98;
}

int clampQuality(int requested, int minQuality)
{
    // Every profile's minimum is above the coarsest level (36), so the rounding always finds a level.
    return qualityOfLevel(levelForQuality(std::clamp(requested, minQuality, kHighestSettableQuality)));
}

int nextQuality(int quality, int frameBytes, const ProfileSettings &profile)
{
    if (frameBytes <= 0 || profile.targetMin <= 0 || profile.targetMax <= 0)
        return quality;
    const int minQuality = profile.minQuality;
    int wanted = quality;
    if (frameBytes < profile.targetMin) {
        // Small steps near the top: each level there changes the size a lot.
        if (quality < minQuality)
            wanted = minQuality;
        else if (quality < 76)
            wanted = quality + 4;
        else if (quality < 92)
            wanted = quality + 2;
        else
            wanted = quality + 1;
    } else if (frameBytes > profile.targetMax) {
        if (quality > 92)
            wanted = quality - 1;
        else if (quality > minQuality)
            wanted = quality - 2;
        else
            wanted = minQuality;
    } else {
        return quality;
    }
    return clampQuality(wanted, minQuality);
}

} // namespace vmx
