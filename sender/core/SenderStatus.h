#pragma once

#include "sender/capture/CaptureSource.h"

#include <QSize>
#include <QString>

namespace orva::sender {

// What became of the stream's DNS-SD announcement, by which receivers list the source.
enum class Announcement {
    Off,     // not sending, or sending without announcing (--no-advertise)
    Pending, // asked for, no answer yet
    Announced,
    NoDaemon, // no mDNS daemon answers: nothing will list the source until one runs
    Failed,   // refused for another reason
};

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
    QString note;      // the capture source's note about the picture
    // While sending: what was chosen cannot be seen, so the last picture goes out again as
    // a still, for `stillCause`.
    bool stillPicture = false;
    StillCause stillCause = StillCause::SourceLost;
    QString soundNote; // why the computer's sound is missing, when it was asked for
    Announcement announcement = Announcement::Off;
    // Failed or NoDaemon: DNS-SD's reason. Announced: the other name it is listed under when
    // its own was taken, else empty.
    QString announcementText;
};

} // namespace orva::sender
