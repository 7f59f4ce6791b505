#pragma once

#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"

#include <QHostAddress>
#include <QString>

class QTcpSocket;

namespace vamu::omt {

// One receiver as the network thread sees it. Lives only on that thread.
struct SenderConnection
{
    enum Subscription : int {
        SubscribedMetadata = 1,
        SubscribedVideo = 2,
        SubscribedAudio = 4,
    };

    QTcpSocket *socket = nullptr;
    // IPv4 peers in their plain form, so one address counts as one whatever the listener.
    QHostAddress peer;
    OmtReceiveBuffer receiveBuffer;
    int subscriptions = 0;
    bool previewMode = false;
    OmtTally tally;
    int quality = 0;
    // Times on the network thread's clock, in milliseconds: when a complete frame last came,
    // and since when part of a frame has been waiting for the rest (-1: none is).
    qint64 lastHeardMs = 0;
    qint64 unfinishedSinceMs = -1;
    // True once the receiver sent a text we act on; until then it may be closed for silence.
    bool spoke = false;
    // Came when there was no place for it: it keeps one only by asking for something soon.
    bool onTrial = false;
    qint64 acceptedMs = 0;
    // When it last sent a text we act on, and since when pictures or sound for it have been
    // held back because it does not read them (-1: it reads).
    qint64 lastUsefulMs = 0;
    qint64 stalledSinceMs = -1;
    // A tally change this receiver missed because it was not reading; written once it does.
    bool tallyOwed = false;

    bool subscribedTo(Subscription s) const { return (subscriptions & s) != 0; }
    bool takesMedia() const { return subscribedTo(SubscribedVideo) || subscribedTo(SubscribedAudio); }
    // Since when it has been of no use to anyone, or -1 while it is: no video or audio and
    // nothing asked for, or video or audio that it does not read.
    qint64 idleSinceMs() const { return takesMedia() ? stalledSinceMs : lastUsefulMs; }

    // Takes one metadata text from the receiver. True when it was one of the texts we act on.
    bool applyText(const QString &text);
};

// Receivers send only short texts; anything longer from them breaks the connection.
inline constexpr qint32 kMaxReceiverFrameLength = 8 * 1024;

} // namespace vamu::omt
