#pragma once

#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtSenderStats.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace vamu::omt {

// What the network thread tells the sending threads: the counts it keeps (written there
// only, read anywhere without a lock) and the statistics (under their own short lock).
struct SenderCounters
{
    std::atomic<int> connections{0};
    std::atomic<int> videoSubscribers{0};
    std::atomic<int> audioSubscribers{0};
    std::atomic<int> previewSubscribers{0};
    // Bit 0 combined preview, bit 1 combined program.
    std::atomic<int> tallyBits{0};
    std::atomic<int> highestQuality{0};

    mutable QMutex statsLock;
    OmtSenderStats stats;

    static int tallyToBits(const OmtTally &tally) { return (tally.program ? 2 : 0) | (tally.preview ? 1 : 0); }
    static OmtTally tallyFromBits(int bits) { return OmtTally{(bits & 1) != 0, (bits & 2) != 0}; }

    OmtSenderStats statsCopy() const
    {
        QMutexLocker lock(&statsLock);
        return stats;
    }
    void resetStats()
    {
        QMutexLocker lock(&statsLock);
        stats = OmtSenderStats();
    }
    void addFanOut(bool video, bool reachedSomeone, qint64 drops, qint64 bytes)
    {
        QMutexLocker lock(&statsLock);
        if (reachedSomeone)
            ++(video ? stats.videoFrames : stats.audioFrames);
        stats.droppedFrames += drops;
        stats.bytesSent += bytes;
    }
};

} // namespace vamu::omt
