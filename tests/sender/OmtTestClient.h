#pragma once

#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtReceiveBuffer.h"

#include <QStringList>
#include <QTcpSocket>

#include <functional>

// A plain OMT receiver on loopback for tests: connects, sends metadata texts and collects
// what the sender writes, driven by the test's own event loop.
class OmtTestClient
{
public:
    bool connectTo(quint16 port);
    void send(const QString &metadataText);
    // Runs the event loop until `done` holds or the time is up; returns `done()`.
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);

    int videoFrames = 0;
    vamu::omt::OmtFrame lastVideo;
    QStringList metadata;
    QString error;

private:
    void readAvailable();

    QTcpSocket m_socket;
    vamu::omt::OmtReceiveBuffer m_buffer;
};
