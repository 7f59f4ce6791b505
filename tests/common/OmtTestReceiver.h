#pragma once

#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtReceiveBuffer.h"
#include "vamu/omt/OmtSenderConfig.h"

#include <QTcpSocket>

#include <functional>
#include <optional>

// A bare OMT receiver for tests: a real loopback connection driven synchronously from the
// test thread, so each test decides exactly when bytes are read.
class TestReceiver
{
public:
    bool connectTo(quint16 port);
    void send(const QString &text);
    void sendRaw(const QByteArray &bytes);
    // The next frame, waiting up to timeoutMs for it.
    std::optional<vamu::omt::OmtFrame> nextFrame(int timeoutMs = 5000);
    // The next frame of the given type, skipping others.
    std::optional<vamu::omt::OmtFrame> nextFrameOfType(vamu::omt::OmtFrameType type, int timeoutMs = 5000);
    // True once the sender has closed the connection.
    bool waitClosed(int timeoutMs = 5000);
    QString streamError() const { return m_buffer.error(); }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    vamu::omt::OmtReceiveBuffer m_buffer;
};

// Runs the event loop of the test thread until done() holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// A sender configuration that listens on a loopback port the system picks and announces
// nothing.
vamu::omt::OmtSenderConfig loopbackSenderConfig(const QString &name);
