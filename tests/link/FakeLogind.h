#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QString>

// The part of logind a program that follows sleep sees, played on a test's own system bus:
// the name org.freedesktop.login1, delay locks handed out by Inhibit (one end of a pipe, whose
// other end tells when the holder lets go) and the PrepareForSleep signal.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    FakeLogind() = default;
    ~FakeLogind() override;

    bool start(const QString &busAddress, QString *error);
    void prepareForSleep(bool start);
    // Delay locks taken and not yet let go.
    int locksHeld();

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode);

private:
    QDBusConnection m_bus{QString()};
    QList<int> m_lockEnds; // the read ends of the pipes whose write ends went out
};
