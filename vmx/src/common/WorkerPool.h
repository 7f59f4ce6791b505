#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vmx {

// Runs independent work items (slices) on a fixed set of threads. The calling thread takes part, so
// a pool of n threads starts n - 1 helpers. One run() at a time.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // Calls work(item, worker) once for every item in [0, count), spread over the threads, and
    // returns when all are done. worker is in [0, threads()) and unique among the calls running at
    // the same time, so it can pick per-thread scratch memory.
    using Work = std::function<void(int item, int worker)>;
    void run(int count, const Work &work);

private:
    void helperLoop(int worker);
    void drain(const Work *work, uint32_t generation, int count, int worker);
    void waitForItems(int count);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const Work *work_ = nullptr;
    int count_ = 0;
    uint32_t generation_ = 0;
    bool stopping_ = false;
    // The run's generation (high half) and the next item to hand out (low half), so that a helper
    // still finishing one run can never take an item of the next. On its own cache line, away from
    // the completion count the workers bump as well.
    alignas(64) std::atomic<uint64_t> next_{0};
    alignas(64) std::atomic<int> done_{0};
};

// Default worker-thread count for a picture height: 2 below 1440 rows, 4 from 1440, 8 from 4320;
// raised to 8 from 2160 and 16 from 4320 rows when the machine has that many hardware threads.
int defaultThreadCount(int height);

} // namespace vmx
