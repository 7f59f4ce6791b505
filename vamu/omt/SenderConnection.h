#pragma once

#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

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
    // IPv4 peers in their plain form, as the log lines name them.
    QHostAddress peer;
    OmtReceiveBuffer receiveBuffer;
    int subscriptions = 0;
    bool previewMode = false;
    OmtTally tally;
    int quality = 0;
    // Its name with the admission policy.
    quint64 id = 0;
    // Bytes its socket has handed to the system so far; what the peer has not yet
    // acknowledged of them is still in the system's queue.
    qint64 handedToSystem = 0;
    // A tally change this receiver missed because it was not reading; written once it does.
    bool tallyOwed = false;

    bool subscribedTo(Subscription s) const { return (subscriptions & s) != 0; }
    bool takesMedia() const { return subscribedTo(SubscribedVideo) || subscribedTo(SubscribedAudio); }

    // Takes one metadata text from the receiver. True when it was one of the texts we act on.
    bool applyText(const QString &text);
};

// Receivers send only short texts; anything longer from them breaks the connection.
inline constexpr qint32 kMaxReceiverFrameLength = 8 * 1024;

} // namespace vamu::omt
