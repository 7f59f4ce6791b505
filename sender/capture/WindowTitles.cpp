/*
 * Judges the trimmed title as a whole: " Window 0x1A2B " is refused, "Window 0x1A2B notes" passes.
 */
#include "sender/capture/WindowTitles.h"

#include <QRegularExpression>

namespace orva::sender {

bool isListedWindowTitle(const QString &title)
{
    static const QRegularExpression placeholder(QStringLiteral("^Window 0x[0-9a-fA-F]+$"));
    const QString trimmed = title.trimmed();
    return !trimmed.isEmpty() && !placeholder.match(trimmed).hasMatch();
}

} // namespace orva::sender
