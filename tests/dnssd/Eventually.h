#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <chrono>
#include <ostream>
#include <mutex>
#include <thread>
#include <vector>

// Readable Qt strings in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace orva::testing {

// Waits until condition() holds, running this thread's events meanwhile (queued signals
// arrive that way). False when it still does not hold after timeout.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Things reported from another thread, kept in order.
template <typename T>
class Recorded
{
public:
    void add(T item)
    {
        std::lock_guard locker(m_lock);
        m_items.push_back(std::move(item));
    }
    std::vector<T> items() const
    {
        std::lock_guard locker(m_lock);
        return m_items;
    }

private:
    mutable std::mutex m_lock;
    std::vector<T> m_items;
};

} // namespace orva::testing
