/*
 * Drives one loopback connection with blocking socket calls, so a test controls when received
 * bytes are taken in. Both nextFrame() and waitClosed() move them from the socket into m_buffer,
 * and nextFrame() cuts complete frames out of it. The free functions serve the sending side: one
 * configures it, the other turns the event loop it may need.
 */
#include "tests/common/OmtTestReceiver.h"

#include "OrvaVersion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

using namespace vamu::omt;

bool TestReceiver::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return m_socket.waitForConnected(5000);
}

void TestReceiver::send(const QString &text)
{
    sendRaw(buildMetadataFrame(text, 0));
}

void TestReceiver::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

std::optional<OmtFrame> TestReceiver::nextFrame(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    OmtFrame frame;
    // Buffered frames go out before the socket is touched, so several frames from one read come
    // out one per call, even with a timeout of 0.
    for (;;) {
        if (m_buffer.nextFrame(frame))
            return frame;
        if (m_buffer.hasError() || deadline.hasExpired())
            return std::nullopt;
        // waitForReadyRead() waits for new data, so bytes already held by the socket must be
        // checked for first.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        m_buffer.append(m_socket.readAll());
    }
}

std::optional<OmtFrame> TestReceiver::nextFrameOfType(OmtFrameType type, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Skipped frames are dropped, and they share one deadline instead of restarting the wait.
    while (std::optional<OmtFrame> frame = nextFrame(int(deadline.remainingTime()))) {
        if (OmtFrameType(frame->type) == type)
            return frame;
    }
    return std::nullopt;
}

bool TestReceiver::waitClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // Data that arrives before the close is kept for a later nextFrame().
        if (m_socket.waitForReadyRead(int(deadline.remainingTime())))
            m_buffer.append(m_socket.readAll());
    }
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

vamu::omt::OmtSenderConfig loopbackSenderConfig(const QString &name)
{
    vamu::omt::OmtSenderConfig config;
    config.name = name;
    config.machineName = QStringLiteral("HOST");
    config.bindAddress = QHostAddress(QHostAddress::LocalHost);
    config.portMin = 0;
    config.advertise = false;
    config.productName = QStringLiteral("ORVA Riradi Dezuro");
    config.manufacturer = QStringLiteral("ORVA");
    config.version = QLatin1String(orva::kVersion);
    return config;
}
