#include "vamu/omt/OmtDiscovery.h"

#include "vamu/omt/OmtSourceName.h"
#include "vamu/platform/dnssd/PlatformBackend.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace vamu::omt {

using platform::dnssd::Backend;

namespace {

const QString kServiceType = QStringLiteral("_omt._tcp");

QMutex s_instanceLock;
QPointer<OmtDiscovery> s_instance;

} // namespace

OmtDiscovery *OmtDiscovery::instance()
{
    QMutexLocker locker(&s_instanceLock);
    if (!s_instance) {
        auto *registry = new OmtDiscovery([]() -> std::unique_ptr<Backend> {
            QString error;
            std::unique_ptr<Backend> backend = platform::dnssd::createPlatformBackend(&error);
            if (!backend)
                qWarning("OMT discovery: no DNS-SD backend (%s)", qUtf8Printable(error));
            return backend;
        });
        // The registry must live on the application's thread so that its queued
        // signals are delivered there, and die with the application object.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            if (app->thread() == QThread::currentThread())
                registry->setParent(app);
            else
                registry->moveToThread(app->thread());
        }
        s_instance = registry;
    }
    return s_instance;
}

OmtDiscovery::OmtDiscovery(BackendFactory backendFactory, QObject *parent)
    : QObject(parent)
    , m_backendFactory(std::move(backendFactory))
{
}

OmtDiscovery::~OmtDiscovery()
{
    // The backend goes first and inside this body: its thread is joined before the
    // QObject part ends, so no completion can be queued to a half-destroyed registry.
    QList<int> backendIds;
    std::unique_ptr<Backend> backend;
    {
        QMutexLocker locker(&m_lock);
        backend = std::move(m_backend);
        for (const OmtSourceInfo &info : std::as_const(m_sources)) {
            if (info.backendId != 0)
                backendIds.append(info.backendId);
        }
    }
    if (backend) {
        backend->stopBrowse();
        for (int backendId : std::as_const(backendIds))
            backend->unregisterService(backendId);
    }
}

void OmtDiscovery::ensureBackend()
{
    QMutexLocker locker(&m_lock);
    if (m_backendPrepared)
        return;
    m_backendPrepared = true;
    if (m_backendFactory)
        m_backend = m_backendFactory();
    if (!m_backend) {
        const QString status = platform::dnssd::platformBackendName();
        locker.unlock();
        QMetaObject::invokeMethod(
            this, [this, status] { setStatus(status, 0); }, Qt::QueuedConnection);
    }
}

int OmtDiscovery::registerSource(const QString &name, quint16 port, const QMap<QString, QString> &txt)
{
    ensureBackend();

    OmtSourceInfo info;
    info.fullName = name;
    if (!splitSourceName(name, &info.machine, &info.sourceName)) {
        info.machine = name;
        info.sourceName.clear();
    }
    info.address = QStringLiteral("127.0.0.1");
    info.port = port;
    info.addresses = {QHostAddress(QHostAddress::LocalHost)};
    info.txt = txt;
    info.local = true;

    int id = 0;
    Backend *backend = nullptr;
    {
        QMutexLocker locker(&m_lock);
        id = ++m_lastId;
        m_sources.insert(id, info);
        backend = m_backend.get();
    }

    if (backend) {
        QPointer<OmtDiscovery> self(this);
        auto onOutcome = [self, id, name](bool ok, const QString &message) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, id, name, ok, message] {
                    if (self)
                        self->reportOutcome(id, name, ok, message);
                },
                Qt::QueuedConnection);
        };
        QString error;
        const int backendId = backend->registerService(name, kServiceType, port, txt, std::move(onOutcome), &error);
        bool withdrawn = false;
        {
            QMutexLocker locker(&m_lock);
            auto it = m_sources.find(id);
            if (it != m_sources.end())
                it->backendId = backendId;
            else
                withdrawn = true;
        }
        // Unregistered by another thread while the request was on its way: the
        // announcement would otherwise outlive its source.
        if (withdrawn && backendId != 0)
            backend->unregisterService(backendId);
        if (backendId == 0) {
            QMetaObject::invokeMethod(
                this, [this, id, name, error] { reportOutcome(id, name, false, error); }, Qt::QueuedConnection);
        }
    }

    QMetaObject::invokeMethod(this, &OmtDiscovery::sourcesChanged, Qt::QueuedConnection);
    return id;
}

void OmtDiscovery::unregisterSource(int id)
{
    int backendId = 0;
    Backend *backend = nullptr;
    {
        QMutexLocker locker(&m_lock);
        auto it = m_sources.find(id);
        if (it == m_sources.end())
            return;
        backendId = it->backendId;
        m_sources.erase(it);
        backend = m_backend.get();
    }
    if (backend && backendId != 0)
        backend->unregisterService(backendId);
    QMetaObject::invokeMethod(this, &OmtDiscovery::sourcesChanged, Qt::QueuedConnection);
}

QList<OmtSourceInfo> OmtDiscovery::sources() const
{
    QMutexLocker locker(&m_lock);
    return m_sources.values();
}

QString OmtDiscovery::status() const
{
    QMutexLocker locker(&m_lock);
    return m_status;
}

void OmtDiscovery::reportOutcome(int id, const QString &name, bool ok, const QString &message)
{
    bool clearsStatus = false;
    {
        QMutexLocker locker(&m_lock);
        if (!m_sources.contains(id))
            return;
        clearsStatus = m_statusSourceId == id;
    }
    emit announcementChanged(id, ok, message);
    if (!ok) {
        setStatus(QStringLiteral("%1: %2").arg(name, message), id);
    } else if (!message.isEmpty()) {
        // Announced, but not under its own name: receivers list it under the other one.
        setStatus(QStringLiteral("%1: the name is taken, announced as \"%2\"").arg(name, message), id);
    } else if (clearsStatus) {
        // An announcement lives in the DNS-SD daemon: a daemon that stops or restarts
        // loses it, and the backend makes it again and reports each change, so one source
        // may fail and then succeed. Once it is announced again the failure the status
        // describes is over, so its success clears the status; another source's success
        // says nothing about this one and leaves the status alone.
        setStatus(QString(), 0);
    }
}

void OmtDiscovery::setStatus(const QString &status, int sourceId)
{
    {
        QMutexLocker locker(&m_lock);
        m_statusSourceId = sourceId;
        if (m_status == status)
            return;
        m_status = status;
    }
    emit statusChanged();
}

} // namespace vamu::omt
