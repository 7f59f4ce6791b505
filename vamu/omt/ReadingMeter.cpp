/*
 * Judges whether a receiver keeps up by counting offered, written and acknowledged data in a ring
 * of time buckets, which behind() sums over the last full window.
 */
#include "vamu/omt/ReadingMeter.h"

#include <algorithm>

namespace vamu::omt {

// At least 1 ms, since bucketAt() divides by it.
ReadingMeter::ReadingMeter(qint64 windowMs)
    : m_bucketMs(std::max<qint64>(1, windowMs / kBuckets))
{
}

void ReadingMeter::start(qint64 nowMs)
{
    m_startedMs = nowMs;
    m_buckets = {};
}

// A slot left from an earlier round is recognised by its epoch and cleared on first use, so no
// timer has to expire old counts.
ReadingMeter::Bucket &ReadingMeter::bucketAt(qint64 nowMs)
{
    const qint64 epoch = nowMs / m_bucketMs;
    Bucket &bucket = m_buckets[size_t(epoch % qint64(m_buckets.size()))];
    if (bucket.epoch != epoch)
        bucket = Bucket{epoch};
    return bucket;
}

void ReadingMeter::offered(qint64 nowMs, qint64 bytes, bool written)
{
    if (!started())
        return;
    Bucket &bucket = bucketAt(nowMs);
    ++bucket.framesOffered;
    bucket.bytesOffered += bytes;
    if (written)
        ++bucket.framesWritten;
}

// Takes a running total: 1000, then 1500 adds 500, and a lower total adds nothing. The total is
// kept even before the start, so earlier bytes are not counted later.
void ReadingMeter::acknowledged(qint64 nowMs, qint64 totalBytes)
{
    const qint64 taken = totalBytes - m_acknowledged;
    m_acknowledged = std::max(m_acknowledged, totalBytes);
    if (started() && taken > 0)
        bucketAt(nowMs).bytesTaken += taken;
}

bool ReadingMeter::behind(qint64 nowMs) const
{
    const qint64 current = nowMs / m_bucketMs;
    const qint64 first = current - kBuckets;
    // The first judged bucket must lie wholly after the start.
    if (!started() || first * m_bucketMs < m_startedMs)
        return false;
    Bucket sum;
    for (const Bucket &bucket : m_buckets) {
        // Skips stale slots and the current bucket, which is still filling.
        if (bucket.epoch < first || bucket.epoch >= current)
            continue;
        sum.framesOffered += bucket.framesOffered;
        sum.framesWritten += bucket.framesWritten;
        sum.bytesOffered += bucket.bytesOffered;
        sum.bytesTaken += bucket.bytesTaken;
    }
    if (sum.framesOffered == 0)
        return false;
    // Exactly half is enough: of 10 frames, 5 written pass and 4 do not. Falling short in either
    // frames or bytes suffices.
    return sum.framesWritten * 2 < sum.framesOffered || sum.bytesTaken * 2 < sum.bytesOffered;
}

} // namespace vamu::omt
