// Receives a sender's pictures for the clock benchmarks (clock_bench.py) and prints, per
// picture: when it was decoded (monotonic milliseconds), the millisecond code and the
// content frame number read from it (-1 when unreadable), and its timestamp.
// Usage: bench-code-receiver PORT SECONDS [LAST.png]: the last picture is saved for a look.
#include "bench/sender/ScreenCode.h"
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"
#include "vmx/Decoder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Whole microseconds divided by 1000, so three decimals are kept. CodeWindow draws its code from
// the same steady clock, which makes the two times comparable on one machine.
double monotonicMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count())
           / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-code-receiver PORT SECONDS\n");
        return 2;
    }
    const quint16 port = quint16(std::atoi(argv[1]));
    const double seconds = std::atof(argv[2]);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) {
        std::fprintf(stderr, "no connection: %s\n", qPrintable(socket.errorString()));
        return 1;
    }
    socket.write(vamu::omt::buildMetadataFrame(QString::fromLatin1(vamu::omt::kSubscribeVideoText), 0));

    vamu::omt::OmtReceiveBuffer buffer;
    std::unique_ptr<vmx::Decoder> decoder;
    int decoderWidth = 0;
    int decoderHeight = 0;
    QImage picture;
    // The time counts from here, after connecting, so a slow connection does not shorten the run.
    const double end = monotonicMs() + seconds * 1000;
    while (monotonicMs() < end) {
        // A quiet second is not an error: the loop goes on unless the connection is gone. The wait
        // can carry the run up to a second past its end.
        if (!socket.waitForReadyRead(1000)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        buffer.append(socket.readAll());
        vamu::omt::OmtFrame frame;
        // One read can hold part of a frame or several frames, so all complete ones are taken out
        // before reading again.
        while (buffer.nextFrame(frame)) {
            if (frame.type != quint8(vamu::omt::OmtFrameType::Video))
                continue;
            // Decoder and picture are replaced together when the size changes, so the decoder
            // writes into a buffer of its own size. A failed creation is tried again on the next
            // frame.
            if (!decoder || decoderWidth != frame.video.width || decoderHeight != frame.video.height) {
                decoder = vmx::Decoder::create(frame.video.width, frame.video.height, false, 0);
                decoderWidth = frame.video.width;
                decoderHeight = frame.video.height;
                picture = QImage(decoderWidth, decoderHeight, QImage::Format_RGB32);
            }
            // A frame that cannot be decoded prints no line. On little-endian machines RGB32 lies
            // in memory as B, G, R, X, so decoding goes straight into the image.
            if (!decoder
                || !decoder->load(reinterpret_cast<const uint8_t *>(frame.data.constData()), size_t(frame.data.size()))
                || !decoder->decodeBgrx(picture.bits(), int(picture.bytesPerLine())))
                continue;
            // Taken before the codes are read, so reading them does not count as delay.
            const double decodedAt = monotonicMs();
            // The code holds 24 bits, so it wraps after 16,777,216 ms, about 4.7 hours, while
            // decodedAt does not; comparing them means reducing decodedAt modulo 2^24.
            const auto ms = screen_code::read(picture, 0);
            const auto number = screen_code::read(picture, 1);
            std::printf("%.3f %lld %lld %lld\n", decodedAt, ms ? (long long)*ms : -1LL,
                        number ? (long long)*number : -1LL, (long long)frame.timestamp);
        }
        if (buffer.hasError()) {
            std::fprintf(stderr, "stream broken: %s\n", qPrintable(buffer.error()));
            return 1;
        }
    }
    std::fflush(stdout);
    if (argc > 3 && !picture.isNull())
        picture.save(QString::fromLocal8Bit(argv[3]));
    return 0;
}
