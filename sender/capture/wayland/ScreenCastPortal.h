#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>

namespace orva::sender::wayland {

// The desktop's screen-cast portal (org.freedesktop.portal.ScreenCast) on the session bus:
// CreateSession, SelectSources, Start (where the desktop may show its chooser), then
// OpenPipeWireRemote. Every step answers later through a Request object, so the whole
// exchange runs on the caller's event loop and ends in exactly one of started() or failed().
// Lives on the GUI thread.
class ScreenCastPortal : public QObject
{
    Q_OBJECT
public:
    // Source type bits of the portal's SelectSources.
    enum SourceType : uint { Monitor = 1, Window = 2 };

    explicit ScreenCastPortal(const QDBusConnection &bus, QObject *parent = nullptr);
    // Closes the session the desktop may still hold for us.
    ~ScreenCastPortal() override;

    // `sourceTypes`: what the user may choose; `restoreToken`: an earlier choice, empty for none.
    void open(uint sourceTypes, const QString &restoreToken);
    // Ends the session; no signal follows.
    void close();

signals:
    // `remoteFd` is a PipeWire connection only for our stream; the receiver owns it.
    // `restoreToken` brings the same choice back without a chooser (empty when the portal
    // gives none).
    void started(int remoteFd, quint32 nodeId, QSize size, const QString &restoreToken);
    // `declined`: the user or the desktop said no for good (the chooser cancelled, a kind of
    // source the desktop does not offer, no bus); asking again would not change it. Other
    // failures may pass (a portal or media server restarting).
    void failed(const QString &reason, bool declined);
    // The desktop (or the user, through the desktop) ended a session that had started.
    void ended(const QString &reason);

private slots:
    void onResponse(uint response, const QVariantMap &results);
    void onSessionClosed();

private:
    enum class Step { Idle, Properties, CreateSession, SelectSources, Start, OpenRemote, Running };

    void readProperties(const QVariantMap &properties);
    void request(Step step, const QString &method, QVariantList arguments, QVariantMap options);
    void openRemote(quint32 nodeId, QSize size, const QString &restoreToken);
    void fail(const QString &reason, bool declined = false);
    void forgetRequest();
    QString nextToken();

    QDBusConnection m_bus;
    Step m_step = Step::Idle;
    quint64 m_attempt = 0; // ties late answers to the open() they belong to
    uint m_wantedTypes = 0;
    QString m_restoreToken;
    uint m_version = 0;
    uint m_cursorModes = 0;
    QString m_requestPath;
    QDBusObjectPath m_session;
};

} // namespace orva::sender::wayland
