#pragma once

#include "vamu/omt/OmtFrame.h"

#include <QString>

#include <optional>

namespace vamu::omt {

// Quality a receiver may ask for; the values double as encoder quality requests.
enum OmtQuality : int {
    OmtQualityDefault = 0,
    OmtQualityLow = 1,
    OmtQualityMedium = 50,
    OmtQualityHigh = 100,
};

struct OmtTally
{
    bool preview = false;
    bool program = false;

    friend bool operator==(const OmtTally &, const OmtTally &) = default;
};

// The texts receivers send to ask for streams and modes; matched whole and case-sensitively.
inline constexpr char kSubscribeVideoText[] = R"(<OMTSubscribe Video="true" />)";
inline constexpr char kSubscribeAudioText[] = R"(<OMTSubscribe Audio="true" />)";
inline constexpr char kSubscribeMetadataText[] = R"(<OMTSubscribe Metadata="true" />)";
inline constexpr char kPreviewOnText[] = R"(<OMTSettings Preview="true" />)";
inline constexpr char kPreviewOffText[] = R"(<OMTSettings Preview="false" />)";
inline constexpr char kQualitySettingsPrefix[] = "<OMTSettings Quality=";

// The payload of a metadata frame as text; trailing zero bytes some peers add are dropped.
QString metadataText(const OmtFrame &frame);

// Peers spell the tally with "Program==" and compare it byte for byte, so we do too.
QString tallyText(const OmtTally &tally);
std::optional<OmtTally> parseTally(const QString &text);

// A quality request, or nothing when the text is not one. Unknown names count as Default.
std::optional<int> parseQualitySettings(const QString &text);
int qualityFromName(const QString &name, int fallback);
QString qualityName(int quality);
// "<OMTSettings Quality="NAME" />" for one of the four quality values.
QString qualitySettingsText(int quality);

// The greeting for new connections; empty (and not sent) when all three values are empty.
QString infoText(const QString &productName, const QString &manufacturer, const QString &version);
QString xmlEscape(const QString &text);

} // namespace vamu::omt
