#pragma once

#include "vamu/omt/SenderConnection.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vamu::omt {

struct SenderCounters;

// The socket side of one started sender: lives on the "OMT sender" thread and does all its
// work there. The owning sender reaches it only by queued or blocking calls.
class SenderNet : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString name;          // for log lines
        QHostAddress bindAddress;
        int portMin = 0;
        int portMax = 0;
        QString infoText;      // greeting for new connections; empty sends none
        qint64 startNs = 0;    // origin of the frame timestamps
    };

    struct ListenResult
    {
        bool ok = false;
        quint16 port = 0;
        QString error;
    };

    SenderNet(SenderCounters *counters, Settings settings);
    ~SenderNet() override;

    ListenResult listen();
    void closeEverything();
    void fanOutVideo(const QByteArray &fullFrame, const QByteArray &previewFrame);
    void fanOutAudio(const QByteArray &frame);

signals:
    void connectionsChanged(int count);
    void tallyChanged(bool preview, bool program);

private:
    void acceptPending();
    void readFrom(QTcpSocket *socket);
    void close(QTcpSocket *socket);
    void recount();
    SenderConnection *find(QTcpSocket *socket) const;
    OmtTally combinedTally() const;
    bool applyMetadata(SenderConnection &connection, const QString &text);
    qint64 now() const;

    SenderCounters *m_counters;
    Settings m_settings;
    QTcpServer *m_server = nullptr;
    std::vector<std::unique_ptr<SenderConnection>> m_connections;
};

} // namespace vamu::omt
