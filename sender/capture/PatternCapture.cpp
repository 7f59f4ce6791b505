#include "sender/capture/PatternCapture.h"

#include "sender/capture/CaptureClock.h"
#include "sender/capture/FrameDeadlines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orva::sender {

namespace {

constexpr int kAudioBlocksPerSecond = PatternCapture::kSampleRate / PatternCapture::kBlockFrames;
constexpr double kTwoPiTimes440 = 2764.601535159018;

void fillRect(QImage &image, int x, int y, int width, int height, QRgb colour)
{
    const QRect area = QRect(x, y, width, height).intersected(image.rect());
    if (area.isEmpty())
        return;
    // The bounds are inclusive, as QRect::bottom() is the last row inside. The pixel cast needs a
    // 32-bit image.
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        std::fill_n(line + area.left(), area.width(), colour);
    }
}

} // namespace

PatternCapture::PatternCapture(QSize size)
    : m_size(size)
{
}

PatternCapture::~PatternCapture()
{
    stop();
}

bool PatternCapture::start(const CaptureTarget &, int fps, bool audio, FrameCallback onFrame, AudioCallback onAudio,
                           QString *)
{
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
    }
    m_worker = std::thread(&PatternCapture::run, this,
                           WorkerContext{fps, audio, std::move(onFrame), std::move(onAudio)});
    return true;
}

void PatternCapture::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

QString PatternCapture::note() const
{
    return {};
}

bool PatternCapture::capturesScreen() const
{
    return false;
}

float PatternCapture::toneSample(qint64 index)
{
    return static_cast<float>(std::sin(static_cast<double>(index) * kTwoPiTimes440 / kSampleRate) * 0.25);
}

QImage PatternCapture::drawCard(QSize size, quint64 frameNumber)
{
    const int w = size.width();
    const int h = size.height();
    QImage card(size, QImage::Format_RGB32);
    card.fill(qRgb(29, 33, 38));

    static constexpr std::array<QRgb, 8> kBars = {
        qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
        qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255),   qRgb(0, 0, 0),
    };
    // The extra column closes rounding gaps: at a width of 100 the bars start at 0, 12, 25, and
    // the second needs 13 columns, not 12. The next bar paints over any surplus.
    for (int i = 0; i < 8; ++i)
        fillRect(card, (i * w) / 8, h / 8, w / 8 + 1, (3 * h) / 4, kBars[i]);

    const int side = h / 6;
    // At least 1, as it is the divisor below. At 1920x1080 the side is 180 and the travel 1740, so
    // frame 200 puts the square at 1800 % 1740 = 60.
    const qint64 travel = w - side > 1 ? w - side : 1;
    const int squareX = static_cast<int>((9 * frameNumber) % static_cast<quint64>(travel));
    fillRect(card, squareX, h / 2 - side / 2, side, side, qRgb(200, 34, 43));

    const int blockWidth = w / 16;
    for (int bit = 0; bit < 16; ++bit) {
        // The lowest bit is leftmost: frame 5 lights blocks 0 and 2.
        const bool set = (frameNumber >> bit) & 1u;
        fillRect(card, bit * blockWidth, 0, blockWidth, h / 8, set ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    return card;
}

bool PatternCapture::sleepUntil(qint64 deadlineNs)
{
    // The steady clock is the same monotonic clock; only the distance is converted, and
    // the deadline stays absolute, so a late wake-up never shifts the next one.
    const auto wake = std::chrono::steady_clock::now() + std::chrono::nanoseconds(deadlineNs - capture::monotonicNs());
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_until(lock, wake, [this] { return !m_running; });
}

void PatternCapture::run(WorkerContext context)
{
    const qint64 start = capture::monotonicNs();
    FrameDeadlines frames(context.fps, start);
    FrameDeadlines sound(kAudioBlocksPerSecond, start);
    quint64 frameNumber = 0;
    qint64 sampleIndex = 0;
    std::vector<float> block(kChannels * kBlockFrames, 0.0f);

    for (;;) {
        const qint64 now = capture::monotonicNs();
        if (now >= frames.dueNs()) {
            const qint64 stamp = frames.take(now);
            if (context.onFrame) {
                ++frameNumber;
                context.onFrame(CapturedFrame{drawCard(m_size, frameNumber), stamp});
            }
        }
        if (context.audio && now >= sound.dueNs()) {
            sound.take(now);
            for (int i = 0; i < kBlockFrames; ++i) {
                const float value = toneSample(sampleIndex++);
                block[i] = value;
                block[kBlockFrames + i] = value;
            }
            if (context.onAudio)
                context.onAudio(block.data(), kChannels, kBlockFrames, kSampleRate);
        }
        const qint64 next = context.audio ? std::min(frames.dueNs(), sound.dueNs()) : frames.dueNs();
        if (!sleepUntil(next))
            return;
    }
}

} // namespace orva::sender
