#pragma once

#include "sender/capture/CaptureTypes.h"
#include "sender/core/SenderStatus.h"

#include <QCoreApplication>
#include <QString>

namespace orva::sender {

// What the main window says about the stream, in the current language: the badge, the
// status line and the hint under it. Its texts belong to the window's translation context.
class StatusTexts
{
    Q_DECLARE_TR_FUNCTIONS(orva::sender::SenderWindow)
public:
    struct Problems
    {
        QString failure;         // why the last start (or start-with-system change) failed
        QString settingsProblem; // why the settings store could not be used
    };

    static QString badge(const SenderStatus &status);
    // `sendingName` is the name the source is sent under; `target` what is being sent.
    static QString line(const SenderStatus &status, const QString &sendingName, const Problems &problems,
                        const CaptureTarget &target = {});
    // Why the picture goes out as a still, and when it will move again.
    static QString still(const SenderStatus &status, const CaptureTarget &target);
    // What to do when receivers do not see the source; empty when there is nothing to say.
    static QString hint(const SenderStatus &status);
};

} // namespace orva::sender
