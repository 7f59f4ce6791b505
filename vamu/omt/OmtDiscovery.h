#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vamu::platform::dnssd {
class Backend;
}

namespace vamu::omt {

// One source known to the registry.
struct OmtSourceInfo
{
    QString fullName;   // as registered, normally "MACHINE (name)"
    QString machine;    // the machine part, or the whole name when it has no "(name)" part
    QString sourceName; // the name part, empty when the name has no such part
    QString address;
    quint16 port = 0;
    QList<QHostAddress> addresses;
    QMap<QString, QString> txt;
    bool local = false;
    int backendId = 0; // DNS-SD registration id; 0 while not (or not yet) published
};

// The process-wide registry of OMT sources: every sender that wants to be found registers
// here, and the registry announces it as "_omt._tcp" through a DNS-SD backend. Lives on
// the application's thread; its signals are always emitted there.
class OmtDiscovery : public QObject
{
    Q_OBJECT

public:
    using BackendFactory = std::function<std::unique_ptr<platform::dnssd::Backend>()>;

    // The registry, created on first use (again if the previous one was destroyed).
    static OmtDiscovery *instance();

    // A registry of its own with the given backend maker (called at most once, on the
    // first registration); instance() uses the Avahi backend.
    explicit OmtDiscovery(BackendFactory backendFactory, QObject *parent = nullptr);
    ~OmtDiscovery() override;

    // Records the source and starts announcing it. Never waits for the announcement;
    // returns an id above 0.
    int registerSource(const QString &name, quint16 port, const QMap<QString, QString> &txt);
    // Withdraws a source; unknown ids are ignored. May wait up to 1.5 s for DNS-SD.
    void unregisterSource(int id);

    QList<OmtSourceInfo> sources() const;
    // The last announcement problem, or empty.
    QString status() const;

signals:
    void sourcesChanged();
    void statusChanged();
    // What became of a source's announcement, each time it changes: announced (with
    // `text` empty, or the other name it is announced under when its own was taken), or
    // not, with `text` saying why. A source may hear of it more than once: see the backend.
    void announcementChanged(int id, bool announced, const QString &text);

private:
    void ensureBackend();
    void reportOutcome(int id, const QString &name, bool ok, const QString &message);
    void setStatus(const QString &status, int sourceId);

    mutable QMutex m_lock;
    BackendFactory m_backendFactory;
    QMap<int, OmtSourceInfo> m_sources;
    std::unique_ptr<platform::dnssd::Backend> m_backend;
    bool m_backendPrepared = false;
    QString m_status;
    int m_statusSourceId = 0; // the source whose failure the status describes
    int m_lastId = 0;
};

} // namespace vamu::omt
