#include "common/WorkerPool.h"

#include <immintrin.h>

namespace vmx {

WorkerPool::WorkerPool(int threads)
{
    const int helpers = threads > 1 ? threads - 1 : 0;
    helpers_.reserve(static_cast<size_t>(helpers));
    for (int i = 0; i < helpers; ++i)
        helpers_.emplace_back([this, i] { helperLoop(i + 1); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &helper : helpers_)
        helper.join();
}

void WorkerPool::run(int count, const Work &work)
{
    if (count <= 0)
        return;
    if (helpers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            work(i, 0);
        return;
    }
    uint32_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
        count_ = count;
        generation = ++generation_;
        done_.store(0, std::memory_order_relaxed);
        next_.store(uint64_t{generation} << 32, std::memory_order_release);
    }
    wake_.notify_all();
    drain(&work, generation, count, 0);
    waitForItems(count);
}

// Items are claimed without a lock: a picture has tens of slices, and dynamic hand-out balances
// slices of uneven content. The work of a claimed item is done before it is counted as done, so
// `work` outlives every call of it.
void WorkerPool::drain(const Work *work, uint32_t generation, int count, int worker)
{
    uint64_t state = next_.load(std::memory_order_acquire);
    for (;;) {
        const auto item = static_cast<int>(static_cast<uint32_t>(state));
        if (static_cast<uint32_t>(state >> 32) != generation || item >= count)
            return;
        if (!next_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel))
            continue;
        (*work)(item, worker);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            std::lock_guard lock(mutex_);
            finished_.notify_all();
        }
        state = next_.load(std::memory_order_acquire);
    }
}

// The other threads' last items end within about one item's time of this thread's last, which is
// shorter than a sleep and a wake-up on a loaded or virtual machine: wait for them awake at first.
void WorkerPool::waitForItems(int count)
{
    constexpr int kSpins = 4096;
    for (int i = 0; i < kSpins; ++i) {
        if (done_.load(std::memory_order_acquire) == count)
            return;
        _mm_pause();
        if (i % 256 == 255)
            std::this_thread::yield();
    }
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == count; });
}

void WorkerPool::helperLoop(int worker)
{
    uint32_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        const Work *work = work_;
        const int count = count_;
        lock.unlock();
        drain(work, seen, count, worker);
        lock.lock();
    }
}

int defaultThreadCount(int height)
{
    const unsigned hardware = std::thread::hardware_concurrency();
    if (height >= 4320)
        return hardware >= 16 ? 16 : 8;
    if (height >= 2160)
        return hardware >= 8 ? 8 : 4;
    if (height >= 1440)
        return 4;
    return 2;
}

} // namespace vmx
