#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace orva::sender {

// One sender per user: a second start finds the first through a local socket, asks it to
// show its window and leaves. The socket lives in the user's private runtime folder
// (XDG_RUNTIME_DIR, mode 0700) where there is one, so nobody else can take the name
// first or talk to it; elsewhere Qt's temporary folder with access for the user only.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "orva.RiradiDezuro-" and the user name (USER, else USERNAME).
    static QString defaultServerName();
    // Where the socket of `serverName` lives.
    static QString serverPath(const QString &serverName);

    // True when a running instance took the "show" request: this one should end (exit 0).
    // Otherwise this instance becomes the server; a failed listen is not an error, the
    // program just runs without hand-over.
    bool handOverOrListen();
    bool isListening() const;

signals:
    // Another start asked for the window.
    void showRequested();

private:
    void acceptPending();

    QString m_path;
    QLocalServer *m_server = nullptr;
};

} // namespace orva::sender
