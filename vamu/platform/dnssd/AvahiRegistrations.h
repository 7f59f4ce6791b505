#pragma once

#include "vamu/platform/dnssd/AvahiConnection.h"
#include "vamu/platform/dnssd/Backend.h"

#include <avahi-client/publish.h>

#include <QByteArray>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vamu::platform::dnssd {

// The services the Avahi backend publishes, each in an entry group of its own, kept on the
// daemon until withdrawn: published again whenever a daemon comes (back), under the
// daemon's alternative name when the one asked for is taken. What the callbacks are told
// is AvahiBackend's contract.
class AvahiRegistrations final : public AvahiConnection::User
{
public:
    explicit AvahiRegistrations(AvahiConnection &connection);
    ~AvahiRegistrations() override;

    AvahiRegistrations(const AvahiRegistrations &) = delete;
    AvahiRegistrations &operator=(const AvahiRegistrations &) = delete;

    // Any thread.
    int registerService(const QString &name, const QString &type, quint16 port, const QMap<QString, QString> &txt,
                        RegisterCallback callback, QString *error);
    void unregisterService(int id);
    // Withdraws every registration, waiting at most 1.5 s for all of them together;
    // nothing is reported from now on.
    void shutDown();

    void clientLost(int error) override;
    void takeTurn(const AvahiConnection::Turn &turn) override;

private:
    enum class State { Pending, Registered, Failed, Finished };

    struct Registration : std::enable_shared_from_this<Registration>
    {
        AvahiRegistrations *owner = nullptr;
        int id = 0;
        QByteArray askedName; // the instance name the request maps to
        QByteArray type;
        quint16 port = 0;
        QMap<QString, QString> txt;
        RegisterCallback callback;
        // Guarded by the lock:
        State state = State::Pending;
        bool wanted = true;
        std::optional<std::pair<bool, QString>> lastReport;
        // Backend thread only:
        AvahiEntryGroup *group = nullptr;
        QByteArray name;         // the name published or being published
        int alternatives = 0;    // how many other names were tried after collisions
        bool groupStale = false; // the group lost its name and is to be freed
    };

    // A callback to run once the lock is released, unless its registration was withdrawn
    // in the meantime.
    struct Notice
    {
        std::shared_ptr<Registration> registration;
        std::function<void()> call;
    };

    static void onGroupState(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata);

    // On the backend thread.
    int publish(Registration &registration);
    static bool takeAlternativeName(Registration &registration);
    std::optional<Notice> outcome(Registration &registration, bool ok, const QString &message);
    void deliver(std::vector<Notice> &notices);

    AvahiConnection &m_connection;

    // Guarded by the lock.
    std::mutex m_lock;
    std::condition_variable m_completed;
    std::map<int, std::shared_ptr<Registration>> m_registrations;
    int m_lastId = 0;
    bool m_shuttingDown = false;

    // Backend thread only: what a lost client left to report, told with the next turn's.
    std::vector<Notice> m_notices;
};

} // namespace vamu::platform::dnssd
