/*
 * Socket work happens inside the event loop: waitFor pumps events, readyRead then runs
 * readAvailable, and the public fields it fills are what the caller's condition can look at.
 */
#include "OmtTestClient.h"

#include "vamu/omt/OmtMetadata.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool OmtTestClient::connectTo(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { readAvailable(); });
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return m_socket.waitForConnected(5000);
}

void OmtTestClient::send(const QString &metadataText)
{
    m_socket.write(vamu::omt::buildMetadataFrame(metadataText, 0));
    m_socket.flush();
}

bool OmtTestClient::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Asked once more, because the last round of events may have met the condition just as the
    // time ran out.
    return done();
}

void OmtTestClient::readAvailable()
{
    m_buffer.append(m_socket.readAll());
    vamu::omt::OmtFrame frame;
    // TCP keeps no frame borders, so one read may complete several frames or none.
    while (m_buffer.nextFrame(frame)) {
        if (frame.type == quint8(vamu::omt::OmtFrameType::Video)) {
            ++videoFrames;
            lastVideo = frame;
        } else if (frame.type == quint8(vamu::omt::OmtFrameType::Metadata)) {
            metadata.append(vamu::omt::metadataText(frame));
        }
    }
    if (m_buffer.hasError())
        error = m_buffer.error();
}
