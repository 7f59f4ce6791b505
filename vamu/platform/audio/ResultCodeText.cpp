/*
 * Pads the code to eight hex digits, so 5 reads 0x00000005; words of only whitespace count as
 * none.
 */
#include "vamu/platform/audio/ResultCodeText.h"

namespace vamu::platform {

QString resultCodeText(quint32 code, const QString &words)
{
    const QString hex = QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0'));
    const QString said = words.trimmed();
    return said.isEmpty() ? hex : QStringLiteral("%1, %2").arg(said, hex);
}

} // namespace vamu::platform
