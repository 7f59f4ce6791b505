#include "common/WorkerPool.h"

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
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    drain(0);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0 && next_ >= count_; });
    work_ = nullptr;
}

// Items are handed out one at a time under the lock: there are only tens of slices per picture,
// each worth far more than a lock, and dynamic hand-out balances uneven slices.
void WorkerPool::drain(int worker)
{
    std::unique_lock lock(mutex_);
    while (next_ < count_) {
        const int item = next_++;
        const Work *work = work_;
        lock.unlock();
        (*work)(item, worker);
        lock.lock();
    }
}

void WorkerPool::helperLoop(int worker)
{
    unsigned seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        ++busy_;
        lock.unlock();
        drain(worker);
        lock.lock();
        if (--busy_ == 0)
            finished_.notify_all();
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
