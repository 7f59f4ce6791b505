#pragma once

#include "vamu/omt/AdmissionPolicy.h"
#include "vamu/omt/SenderConnection.h"
#include "vamu/platform/log/LogLineThrottle.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QSocketNotifier;
class QTimer;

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
        QString name; // for log lines
        QHostAddress bindAddress;
        int portMin = 0;
        int portMax = 0;
        QString infoText;   // greeting for new connections; empty sends none
        qint64 startNs = 0; // origin of the frame timestamps
        AdmissionPolicy::Limits admission;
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
    void adopt(qintptr descriptor);
    void carryOut(const AdmissionPolicy::Verdict &verdict, SenderConnection &connection);
    void refuse(SenderConnection &connection, const QString &why);
    void evict(SenderConnection &victim, const SenderConnection &newcomer);
    void backOffAccepting(const QString &why);
    void readFrom(QTcpSocket *socket);
    void drop(QTcpSocket *socket, const QString &reason);
    void log(QtMsgType type, const QString &text);
    void close(QTcpSocket *socket);
    void review();
    void payTallyOwed(SenderConnection &connection);
    void recount();
    SenderConnection *find(QTcpSocket *socket) const;
    SenderConnection *find(AdmissionPolicy::PeerId id) const;
    OmtTally combinedTally() const;
    qint64 now() const;

    SenderCounters *m_counters;
    Settings m_settings;
    QTcpServer *m_server = nullptr;
    QSocketNotifier *m_acceptNotifier = nullptr;
    QTimer *m_review = nullptr;
    std::vector<std::unique_ptr<SenderConnection>> m_connections;
    AdmissionPolicy m_admission;
    AdmissionPolicy::PeerId m_lastId = 0;
    QElapsedTimer m_clock;
    int m_acceptBackOffMs = 0;
    // A flood repeats the lines about connections once per connection: they are cut short
    // when they repeat, and refusals say themselves once per burst.
    vamu::platform::LogLineThrottle *m_log = nullptr;
    vamu::platform::LogThrottle *m_refusedLog = nullptr;
};

} // namespace vamu::omt
