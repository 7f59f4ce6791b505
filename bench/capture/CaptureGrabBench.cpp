// Cost of one grab of a 1920x1080 display on the X server named by DISPLAY (run it on a
// private Xvfb: bench/capture/capture_bench.py does), with and without shared memory,
// and of drawing the cursor in.
#include "sender/capture/x11/CursorOverlay.h"
#include "sender/capture/x11/ShmImagePool.h"
#include "sender/capture/x11/XcbConnection.h"

#include <QRect>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace orva::sender::x11;

namespace {

// Marks the benchmark as skipped before returning null, so a caller has just to return without
// entering its timing loop.
std::unique_ptr<XcbConnection> openOrSkip(benchmark::State &state)
{
    QString error;
    auto connection = XcbConnection::open(&error);
    if (!connection)
        state.SkipWithError(qPrintable(QStringLiteral("no X display: ") + error));
    return connection;
}

const QRect kFullHd(0, 0, 1920, 1080);

void BM_ShmGrab1080p(benchmark::State &state)
{
    const auto connection = openOrSkip(state);
    if (!connection)
        return;
    if (!ShmImagePool::isAvailable(*connection)) {
        state.SkipWithError("no MIT-SHM");
        return;
    }
    // The pool is built outside the loop, which keeps its setup out of the timing, and after the
    // connection, so it is destroyed before the connection it refers to.
    ShmImagePool pool(*connection, 4);
    const xcb_window_t root = connection->screen(connection->defaultScreen())->root;
    for (auto _ : state) {
        bool failed = false;
        QImage image = pool.grab(root, kFullHd, &failed);
        // Keeps the compiler from treating the pixels as unused.
        benchmark::DoNotOptimize(image.constBits());
        // SkipWithError does not leave the loop by itself, so the break is needed.
        if (image.isNull()) {
            state.SkipWithError("grab failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time is reported because the X server does its share in another process, which this
// process's CPU time would miss.
BENCHMARK(BM_ShmGrab1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainGrab1080p(benchmark::State &state)
{
    const auto connection = openOrSkip(state);
    if (!connection)
        return;
    const xcb_window_t root = connection->screen(connection->defaultScreen())->root;
    for (auto _ : state) {
        QImage image = grabWithoutShm(*connection, root, kFullHd);
        benchmark::DoNotOptimize(image.constBits());
        if (image.isNull()) {
            state.SkipWithError("grab failed");
            break;
        }
    }
}
BENCHMARK(BM_PlainGrab1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CursorBlend(benchmark::State &state)
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(qRgb(30, 60, 90));
    std::vector<uint32_t> cursor(32 * 32, 0x80ffffffu);
    for (auto _ : state) {
        // The cursor covers x 900 to 931 and y 500 to 531, well inside the frame, so no clipping
        // at an edge is measured.
        blendPremultiplied(frame, QPoint(900, 500), cursor.data(), 32, 32);
        // The result stays in the frame's memory, so the compiler is told that memory may be read.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CursorBlend)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
