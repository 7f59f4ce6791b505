#pragma once

#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"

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
    OmtReceiveBuffer receiveBuffer;
    int subscriptions = 0;
    bool previewMode = false;
    OmtTally tally;
    int quality = 0;

    bool subscribedTo(Subscription s) const { return (subscriptions & s) != 0; }
};

} // namespace vamu::omt
