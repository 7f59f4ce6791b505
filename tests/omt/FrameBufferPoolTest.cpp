/*
 * Checks by comparing data pointers that the pool hands a returned QByteArray out again only once
 * no other copy shares its memory, and that two of three returned buffers are reused by a pool
 * made for two.
 */
#include "vamu/omt/FrameBufferPool.h"

#include <gtest/gtest.h>

#include <set>

using namespace vamu::omt;

TEST(FrameBufferPool, HandsOutAgainOnlyWhatNothingElseShares)
{
    FrameBufferPool pool(2);
    QByteArray first = pool.take(1000);
    ASSERT_EQ(first.size(), 1000);
    const char *firstMemory = first.constData();
    QByteArray socketCopy = first; // a socket still writing it
    pool.giveBack(std::move(first));

    QByteArray second = pool.take(800);
    EXPECT_NE(second.constData(), firstMemory) << "still shared: never written over";
    EXPECT_TRUE(second.isDetached());

    // Dropping the copy leaves the pool as sole owner of the first block, so the memory allocated
    // for 1000 bytes can now serve a request for 900.
    socketCopy.clear(); // written
    QByteArray third = pool.take(900);
    EXPECT_EQ(third.constData(), firstMemory) << "the same memory, without a new allocation";
    EXPECT_EQ(third.size(), 900);

    // Larger than any kept buffer: a new one.
    pool.giveBack(std::move(third));
    EXPECT_EQ(pool.take(5000).size(), 5000);
}

TEST(FrameBufferPool, KeepsAtMostItsNumberOfBuffers)
{
    FrameBufferPool pool(2);
    // All three are held at once, so their addresses must differ and the set below gets three
    // entries.
    QByteArray held[3] = {pool.take(100), pool.take(100), pool.take(100)};
    std::set<const char *> given;
    for (QByteArray &buffer : held) {
        given.insert(buffer.constData());
        pool.giveBack(std::move(buffer));
    }
    QByteArray taken[3] = {pool.take(100), pool.take(100), pool.take(100)};
    int reused = 0;
    for (const QByteArray &buffer : taken)
        reused += given.count(buffer.constData()) ? 1 : 0;
    EXPECT_EQ(reused, 2);
}
