#include "vamu/platform/dnssd/AvahiConnection.h"

#include "vamu/platform/dnssd/AvahiErrors.h"

#include <avahi-common/error.h>
#include <avahi-common/timeval.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vamu::platform::dnssd {

namespace {

// A system bus that is not there yet is looked for again this often.
constexpr unsigned kClientRetryMs = 2000;

} // namespace

AvahiConnection::User::~User() = default;

AvahiConnection::AvahiConnection() = default;

AvahiConnection::~AvahiConnection()
{
    stop();
    if (m_retryTimeout)
        m_api->timeout_free(m_retryTimeout);
    if (m_wakeWatch)
        m_api->watch_free(m_wakeWatch);
    if (m_poll)
        avahi_threaded_poll_free(m_poll);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void AvahiConnection::addUser(User *user)
{
    m_users.push_back(user);
}

QString AvahiConnection::start()
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    m_poll = avahi_threaded_poll_new();
    if (!m_poll)
        return QStringLiteral("Avahi event loop could not be created");
    m_api = avahi_threaded_poll_get(m_poll);
    m_wakeWatch = m_api->watch_new(m_api, m_wakeFd, AVAHI_WATCH_IN, &onWake, this);
    m_retryTimeout = m_api->timeout_new(m_api, nullptr, &onRetry, this);
    if (!m_wakeWatch || !m_retryTimeout)
        return QStringLiteral("Avahi event loop could not watch its wake-up");
    if (avahi_threaded_poll_start(m_poll) < 0)
        return QStringLiteral("Avahi event loop thread could not be started");
    m_threadRunning = true;
    wake(); // connect to the daemon right away, not on the first request
    return {};
}

void AvahiConnection::shutDown()
{
    m_shuttingDown.store(true);
}

void AvahiConnection::stop()
{
    if (m_threadRunning)
        avahi_threaded_poll_stop(m_poll);
    m_threadRunning = false;
    // The thread is gone: what remains is ours alone. Freeing the client frees every
    // group, browser and resolver made on it.
    if (m_client)
        avahi_client_free(m_client);
    m_client = nullptr;
}

void AvahiConnection::wake()
{
    const quint64 one = 1;
    // An eventfd only fails to count when its counter is saturated: it is awake then.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void AvahiConnection::onWake(AvahiWatch *, int fd, AvahiWatchEvent, void *userdata)
{
    quint64 count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(fd, &count, sizeof count);
    static_cast<AvahiConnection *>(userdata)->turn();
}

void AvahiConnection::onRetry(AvahiTimeout *, void *userdata)
{
    auto *self = static_cast<AvahiConnection *>(userdata);
    self->m_retryArmed = false;
    self->turn();
}

void AvahiConnection::turn()
{
    m_thread.store(std::this_thread::get_id());
    if (m_client && m_clientFailed) {
        const int error = daemonError(m_clientError);
        for (User *user : m_users)
            user->clientLost(error);
        avahi_client_free(m_client);
        m_client = nullptr;
        m_clientFailed = false;
    }
    if (!m_client && !m_retryArmed)
        openClient();
    Turn turn;
    turn.running = m_client && avahi_client_get_state(m_client) == AVAHI_CLIENT_S_RUNNING;
    turn.daemonCameUp = std::exchange(m_daemonCameUp, false);
    turn.hostRenamed = std::exchange(m_hostRenamed, false);
    for (User *user : m_users)
        user->takeTurn(turn);
}

void AvahiConnection::openClient()
{
    if (m_shuttingDown.load())
        return;
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one instead of failing, and
    // reports it coming up.
    m_client = avahi_client_new(m_api, AVAHI_CLIENT_NO_FAIL, &onClientState, this, &error);
    if (m_client)
        return;
    // No system bus: look again later.
    m_clientError = error;
    struct timeval when;
    avahi_elapse_time(&when, kClientRetryMs, 0);
    m_api->timeout_update(m_retryTimeout, &when);
    m_retryArmed = true;
}

void AvahiConnection::onClientState(AvahiClient *client, AvahiClientState state, void *userdata)
{
    auto *self = static_cast<AvahiConnection *>(userdata);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        self->m_clientError = 0;
        self->m_daemonCameUp = true;
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon is (re)naming its host; records made before must be made again
        // once it runs.
        self->m_hostRenamed = true;
        break;
    case AVAHI_CLIENT_CONNECTING:
        self->m_clientError = AVAHI_ERR_NO_DAEMON;
        break;
    case AVAHI_CLIENT_FAILURE:
        // The daemon went away; this client is dead and must be replaced.
        self->m_clientError = avahi_client_errno(client);
        self->m_clientFailed = true;
        break;
    }
    self->wake();
}

} // namespace vamu::platform::dnssd
