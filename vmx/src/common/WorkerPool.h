#pragma once

#include <condition_variable>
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

    // Calls work(i) once for every i in [0, count), spread over the threads; returns when all are done.
    void run(int count, const std::function<void(int)> &work);

private:
    void helperLoop();
    void drain();

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int)> *work_ = nullptr;
    int count_ = 0;
    int next_ = 0;          // next item to hand out
    int busy_ = 0;          // helpers inside the current run
    unsigned generation_ = 0;
    bool stopping_ = false;
};

// Default worker-thread count for a picture height: 2 below 1440 rows, 4 from 1440, 8 from 4320;
// raised to 8 from 2160 and 16 from 4320 rows when the machine has that many hardware threads.
int defaultThreadCount(int height);

} // namespace vmx
