#pragma once

#include <QSize>
#include <QString>

namespace orva::sender {

// A snapshot of what the user interface shows about the stream.
struct SenderStatus
{
    bool sending = false;
    int receivers = 0;      // video subscribers; 0 when not sending
    bool onProgram = false; // some receiver has this source on program
    bool onPreview = false;
    QSize frameSize;   // of the last picture the OMT sender took
    double fps = 0.0;  // pictures taken per second since the previous update
    double mbps = 0.0; // megabits sent per second since the previous update
    QString note;      // the capture source's note
};

} // namespace orva::sender
