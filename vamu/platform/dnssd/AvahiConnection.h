#pragma once

#include <avahi-client/client.h>
#include <avahi-common/thread-watch.h>

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace vamu::platform::dnssd {

// The Avahi backend's own thread (Avahi's threaded poll) and its client of avahi-daemon,
// kept while the daemon comes, goes and restarts.
//
// Requests from any thread only wake the thread up. At every wake-up each user of the
// connection takes a turn on the thread, in which it brings the daemon in line with what
// its callers want and tells them what came of it.
class AvahiConnection
{
public:
    // What a turn finds the daemon at.
    struct Turn
    {
        // The client talks to a running daemon.
        bool running = false;
        // A daemon came up since the last turn: what it refused before may pass now.
        bool daemonCameUp = false;
        // The daemon (re)named its host since the last turn: records made before are gone.
        bool hostRenamed = false;
    };

    // A part of the backend that keeps requests on the daemon. Runs on the thread only.
    class User
    {
    public:
        virtual ~User();
        // The daemon went away, for the reason `error` (an Avahi error code): the client,
        // and every group, browser and resolver made on it, are freed once this returns.
        virtual void clientLost(int error) = 0;
        virtual void takeTurn(const Turn &turn) = 0;
    };

    AvahiConnection();
    // Stops the thread if it still runs.
    ~AvahiConnection();

    AvahiConnection(const AvahiConnection &) = delete;
    AvahiConnection &operator=(const AvahiConnection &) = delete;

    // Users take their turns in the order they were added; all are added before start.
    void addUser(User *user);
    // Starts the thread, which connects to the daemon right away. The reason when the
    // thread cannot be set up; a missing daemon or system bus is not such a reason.
    QString start();
    // No new client is made from now on.
    void shutDown();
    // Stops the thread and frees the client, with everything made on it.
    void stop();

    void wake();
    bool threadRunning() const { return m_threadRunning; }
    bool onThread() const { return m_thread.load() == std::this_thread::get_id(); }

    // On the thread only.
    AvahiClient *client() const { return m_client; }
    const AvahiPoll *api() const { return m_api; }
    // Why no daemon answers; 0 while one does.
    int clientError() const { return m_clientError; }

private:
    static void onWake(AvahiWatch *watch, int fd, AvahiWatchEvent event, void *userdata);
    static void onRetry(AvahiTimeout *timeout, void *userdata);
    static void onClientState(AvahiClient *client, AvahiClientState state, void *userdata);

    // On the thread.
    void turn();
    void openClient();

    std::vector<User *> m_users;
    std::atomic<bool> m_shuttingDown{false};

    // Set up before the thread starts, torn down after it stopped.
    int m_wakeFd = -1;
    AvahiThreadedPoll *m_poll = nullptr;
    const AvahiPoll *m_api = nullptr;
    AvahiWatch *m_wakeWatch = nullptr;
    AvahiTimeout *m_retryTimeout = nullptr;
    bool m_threadRunning = false;
    std::atomic<std::thread::id> m_thread{};

    // Thread only.
    AvahiClient *m_client = nullptr;
    int m_clientError = 0;
    bool m_clientFailed = false;
    bool m_retryArmed = false;
    bool m_daemonCameUp = false;
    bool m_hostRenamed = false;
};

} // namespace vamu::platform::dnssd
