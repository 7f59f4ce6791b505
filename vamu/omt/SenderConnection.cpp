/*
 * Turns one text from a receiver into a change of that receiver's record, trying the fixed texts
 * before the two parsers.
 */
#include "vamu/omt/SenderConnection.h"

namespace vamu::omt {

bool SenderConnection::applyText(const QString &text)
{
    if (text == QLatin1String(kSubscribeVideoText)) {
        // Subscriptions add up; no text handled here takes one back.
        subscriptions |= SubscribedVideo;
        return true;
    }
    if (text == QLatin1String(kSubscribeAudioText)) {
        subscriptions |= SubscribedAudio;
        return true;
    }
    if (text == QLatin1String(kSubscribeMetadataText)) {
        subscriptions |= SubscribedMetadata;
        return true;
    }
    if (text == QLatin1String(kPreviewOnText) || text == QLatin1String(kPreviewOffText)) {
        previewMode = text == QLatin1String(kPreviewOnText);
        return true;
    }
    if (const std::optional<OmtTally> parsed = parseTally(text)) {
        // Replaces both flags together, so a tally text states the receiver's whole tally.
        tally = *parsed;
        return true;
    }
    if (const std::optional<int> requested = parseQualitySettings(text)) {
        quality = *requested;
        return true;
    }
    return false;
}

} // namespace vamu::omt
