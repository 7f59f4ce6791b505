#pragma once

#include <QtGlobal>

#include <array>

namespace vamu::omt {

// Whether a receiver takes the pictures and sound it is sent: what was offered to it against
// what it took, over the last few seconds. Socket buffers on both sides swallow the first
// megabytes whoever reads them, so a verdict waits for a whole window of what came after
// them; a trickle of bytes does not count as reading.
class ReadingMeter
{
public:
    explicit ReadingMeter(qint64 windowMs = 4000);

    // Offering starts now; until a whole window has passed there is no verdict.
    void start(qint64 nowMs);
    bool started() const { return m_startedMs >= 0; }
    // One frame it was due, of `bytes`: written to its socket, or held back for its backlog.
    void offered(qint64 nowMs, qint64 bytes, bool written);
    // How many bytes its side has taken off the connection since it opened, all told.
    void acknowledged(qint64 nowMs, qint64 totalBytes);

    // Over the last whole window it was offered frames and took under half of them, or under
    // half of their bytes.
    bool behind(qint64 nowMs) const;

private:
    static constexpr int kBuckets = 4;

    struct Bucket
    {
        qint64 epoch = -1;
        qint64 framesOffered = 0;
        qint64 framesWritten = 0;
        qint64 bytesOffered = 0;
        qint64 bytesTaken = 0;
    };

    Bucket &bucketAt(qint64 nowMs);

    qint64 m_bucketMs;
    qint64 m_startedMs = -1;
    qint64 m_acknowledged = 0;
    // One more than the window holds: the one filling now is not judged yet.
    std::array<Bucket, kBuckets + 1> m_buckets;
};

} // namespace vamu::omt
