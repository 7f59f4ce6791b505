#include "encoder/Profiles.h"

#include <array>

namespace vmx {

namespace {

// Rows from the tallest pictures down; the first row whose height is reached applies.
constexpr std::array<int, 6> kRowHeights = {4320, 2160, 1440, 1080, 720, 0};

struct Targets {
    int min;
    int max;
};

struct ProfileTable {
    int profile;
    int minQuality;
    std::array<int, 6> dcShift;
    std::array<Targets, 6> targets;
};

// The byte targets are the profile's bit rate at 60 frames per second, minus and plus 5 %, exactly as
// receivers and other senders compute them (double precision, truncated).
// clang-format off
constexpr std::array<ProfileTable, 6> kProfiles = {{
    {133, 52, {3, 3, 3, 3, 3, 3},
     {{{830122, 917504}, {415061, 458752}, {249036, 275251}, {178476, 197263}, {93388, 103219}, {49807, 55050}}}},
    {166, 52, {3, 3, 0, 0, 3, 3},
     {{{1245184, 1376256}, {622592, 688128}, {622592, 688128}, {415061, 458752}, {141120, 155975}, {74711, 82575}}}},
    {199, 52, {0, 0, 0, 0, 0, 0},
     {{{2490368, 2752512}, {1245184, 1376256}, {933888, 1032192}, {539579, 596377}, {282241, 311951}, {149422, 165150}}}},
    {99, 80, {0, 0, 0, 0, 0, 0},
     {{{2739404, 3027763}, {1660245, 1835008}, {1045954, 1156055}, {539579, 596377}, {282241, 311951}, {149422, 165150}}}},
    {66, 60, {3, 3, 3, 3, 3, 3},
     {{{1369702, 1513881}, {830122, 917504}, {522977, 578027}, {269789, 298188}, {141120, 155975}, {74711, 82575}}}},
    {33, 60, {3, 3, 3, 3, 3, 3},
     {{{913134, 1009254}, {552031, 610140}, {348651, 385351}, {178476, 197263}, {93388, 103219}, {49807, 55050}}}},
}};
// clang-format on

} // namespace

std::optional<ProfileSettings> profileSettings(int profile, int height)
{
    if (profile == 0)
        profile = 99;
    for (const ProfileTable &table : kProfiles) {
        if (table.profile != profile)
            continue;
        size_t row = 0;
        while (height < kRowHeights[row])
            ++row;
        return ProfileSettings{table.targets[row].min, table.targets[row].max, table.minQuality, table.dcShift[row]};
    }
    return std::nullopt;
}

} // namespace vmx
