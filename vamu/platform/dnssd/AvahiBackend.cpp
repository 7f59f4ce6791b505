/*
 * Ties one Avahi connection to the two parts that use it, registrations and browsing, and forwards
 * each operation to the part concerned. The parts are built on the connection and added as its
 * users in the constructor, before create() starts it. Destruction runs the other way round:
 * everything is told to shut down, and the connection is stopped last.
 */
#include "vamu/platform/dnssd/AvahiBackend.h"

#include "vamu/platform/dnssd/AvahiBrowsing.h"
#include "vamu/platform/dnssd/AvahiConnection.h"
#include "vamu/platform/dnssd/AvahiErrors.h"
#include "vamu/platform/dnssd/AvahiRegistrations.h"

namespace vamu::platform::dnssd {

std::unique_ptr<AvahiBackend> AvahiBackend::create(QString *error)
{
    std::unique_ptr<AvahiBackend> backend(new AvahiBackend);
    const QString failure = backend->m_connection->start();
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    return backend;
}

QString AvahiBackend::displayName()
{
    return QStringLiteral("Avahi DNS-SD (avahi-daemon)");
}

bool AvahiBackend::meansNoDaemon(const QString &message)
{
    return isNoDaemonRegisterError(message);
}

AvahiBackend::AvahiBackend()
    : m_connection(std::make_unique<AvahiConnection>())
    , m_registrations(std::make_unique<AvahiRegistrations>(*m_connection))
    , m_browsing(std::make_unique<AvahiBrowsing>(*m_connection))
{
    m_connection->addUser(m_registrations.get());
    m_connection->addUser(m_browsing.get());
}

AvahiBackend::~AvahiBackend()
{
    // stop() has to be last, because the parts still use the connection while shutting down:
    // AvahiBrowsing::shutDown() wakes it so that its browser is freed.
    m_connection->shutDown();
    m_browsing->shutDown();
    m_registrations->shutDown();
    m_connection->stop();
}

bool AvahiBackend::startBrowse(const QString &serviceType, const BrowseHandlers &handlers, QString *error)
{
    // Type and handlers must be stored first, since restartBrowse() starts the browse with
    // whatever is stored.
    m_browsing->setBrowse(serviceType, handlers);
    return m_browsing->restartBrowse(error);
}

void AvahiBackend::stopBrowse()
{
    m_browsing->stopBrowse();
}

bool AvahiBackend::restartBrowse()
{
    // The reason for a failure is dropped here; the caller learns only that it failed.
    return m_browsing->restartBrowse(nullptr);
}

void AvahiBackend::resolve(const QString &instanceName)
{
    m_browsing->resolve(instanceName);
}

int AvahiBackend::registerService(const QString &name, const QString &type, quint16 port,
                                  const QMap<QString, QString> &txt, RegisterCallback callback, QString *error)
{
    return m_registrations->registerService(name, type, port, txt, std::move(callback), error);
}

void AvahiBackend::unregisterService(int id)
{
    m_registrations->unregisterService(id);
}

} // namespace vamu::platform::dnssd
