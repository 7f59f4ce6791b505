// Prints what sending a picture stream costs the sending process: a 1080p picture pushed at
// 60 frames per second through OmtSender to 1, 2 and 4 omt-receive processes on loopback.
// The receivers run as separate processes, so the CPU figure is the sender's alone.
//
// usage: omt_send_bench [SECONDS] [PICTURE.png]

#include "vamu/omt/OmtSender.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace vamu::omt;

namespace {

// Adds user and system time over all threads of this process, so work on the sender's own threads
// counts too. Receivers still running are not included.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The zero defaults are also what a run returns when the sender cannot start, so that row prints
// as zeros.
struct Figures
{
    // CPU seconds per second of wall time: 2 s of CPU over a 5 s run is 0.4, and several busy
    // threads can take it above 1.
    double cores = 0;
    double fps = 0;
    double mbps = 0;
    double encodeMs = 0;
    qint64 dropped = 0;
    // Size of the last picture sent, not a mean over the run.
    qint32 frameBytes = 0;
};

// Starts a sender and its receivers, waits for the subscriptions, warms up, then sends the same
// picture at 60 fps for the given time. The figures are differences between counters read before
// and after that span, so connecting and warming up stay out of them.
Figures runOnce(const QImage &picture, int receivers, double seconds, bool preview)
{
    OmtSenderConfig config;
    config.name = QStringLiteral("bench");
    config.machineName = QStringLiteral("BENCH");
    config.bindAddress = QHostAddress(QHostAddress::LocalHost);
    config.portMin = 0;
    config.advertise = false;
    OmtSender sender;
    QString error;
    if (!sender.start(config, &error)) {
        std::fprintf(stderr, "cannot start the sender: %s\n", qUtf8Printable(error));
        return {};
    }

    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < receivers; ++i) {
        auto process = std::make_unique<QProcess>();
        // The port is read back from the started sender. Receivers run 3 s longer than the
        // measurement, to cover connecting and the half second of warm-up and still be subscribed
        // at the end.
        QStringList arguments{QStringLiteral("127.0.0.1:%1").arg(sender.port()), QStringLiteral("--seconds"),
                              QString::number(seconds + 3), QStringLiteral("--json")};
        // With preview set, the last receiver alone asks for it; of four, that is i == 3.
        if (preview && i == receivers - 1)
            arguments << QStringLiteral("--preview");
        process->start(QStringLiteral(ORVA_BIN_DIR "/omt-receive"), arguments);
        process->waitForStarted();
        processes.push_back(std::move(process));
    }
    // Measuring with a receiver still missing would understate the cost. No Qt events are handled
    // here, so the count must rise without this thread's event loop.
    while (sender.videoSubscriberCount() < receivers)
        QThread::msleep(5);

    // Warm-up: the first pictures create the codec instance and settle its rate control.
    const auto interval = std::chrono::nanoseconds(1'000'000'000 / 60);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
        sender.sendVideo(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(), false, 60,
                         1, -1);
        next += interval;
        std::this_thread::sleep_until(next);
    }

    // These readings come after the warm-up, and the clock starts last, so the wall time begins as
    // the first measured picture is sent.
    const OmtSenderStats before = sender.stats();
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    next = start;
    double encodeMs = 0;
    int pictures = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        if (sender.sendVideo(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(), false,
                             60, 1, -1)) {
            // Read straight after the send, before another picture can replace the figure. Sends
            // that return false add neither time nor count, so the mean covers successful ones.
            encodeMs += sender.stats().encodeMs;
            ++pictures;
        }
        next += interval;
        std::this_thread::sleep_until(next);
    }
    // The loop ends on a whole frame interval, so the rates divide by the time that really passed,
    // not by the time requested.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuBefore;
    const OmtSenderStats after = sender.stats();
    // The counters are read before stopping, so the shutdown is not measured.
    sender.stop();
    for (auto &process : processes)
        process->waitForFinished(10000);

    Figures figures;
    figures.cores = cpu / wall;
    figures.fps = double(after.videoFrames - before.videoFrames) / wall;
    // Bytes to megabits per second: 50,000,000 bytes in 5 s is 80 Mb/s.
    figures.mbps = double(after.bytesSent - before.bytesSent) * 8 / 1e6 / wall;
    figures.encodeMs = pictures ? encodeMs / pictures : 0;
    figures.dropped = after.droppedFrames - before.droppedFrames;
    figures.frameBytes = after.lastVideoFrameBytes;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral(ORVA_TEST_DATA_DIR "/vmx/desktop_1920x1080.png");
    // Converting a null image gives a null image, so the one check below also catches a file that
    // failed to load.
    const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qUtf8Printable(path));
        return 1;
    }
    std::printf("%dx%d at 60 fps for %.0f s each, CPU of the sending process (1.0 = one core)\n", picture.width(),
                picture.height(), seconds);
    // The first run in a process pays for growing the heap and waking the codec's workers.
    runOnce(picture, 1, 1.0, false);
    std::printf("%-24s %7s %7s %9s %10s %8s %11s\n", "receivers", "cores", "fps", "Mb/s", "encode ms", "dropped",
                "frame bytes");
    struct Run
    {
        int receivers;
        bool preview;
        const char *label;
    };
    for (const Run &run :
         {Run{1, false, "1"}, Run{2, false, "2"}, Run{4, false, "4"}, Run{4, true, "4 (one in preview)"}}) {
        const Figures f = runOnce(picture, run.receivers, seconds, run.preview);
        std::printf("%-24s %7.3f %7.1f %9.1f %10.2f %8lld %11d\n", run.label, f.cores, f.fps, f.mbps, f.encodeMs,
                    static_cast<long long>(f.dropped), f.frameBytes);
        // Shows each row as its run ends, even when the output is a pipe.
        std::fflush(stdout);
    }
    return 0;
}
