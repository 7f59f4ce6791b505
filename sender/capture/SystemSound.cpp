/*
 * Starts loopback capture of the computer's sound, leaving out this process and its children, and
 * gives back a running capture or null with the reason.
 */
#include "sender/capture/SystemSound.h"

#include "sender/capture/AudioDeinterleaver.h"

#include <QCoreApplication>

namespace orva::sender {

std::unique_ptr<vamu::platform::LoopbackCapture> startSystemSound(AudioCallback onAudio, QString *note)
{
    auto loopback = vamu::platform::createLoopbackCapture();
    if (!loopback) {
        *note = vamu::platform::loopbackDescription();
        return nullptr;
    }
    // On failure the unique_ptr destroys the capture that did not start.
    QString problem;
    if (!loopback->start(vamu::platform::LoopbackMode::ExcludeProcessTree, quint32(QCoreApplication::applicationPid()),
                         AudioDeinterleaver(std::move(onAudio)), &problem)) {
        *note = problem;
        return nullptr;
    }
    return loopback;
}

} // namespace orva::sender
