/*
 * Grabs an X11 display, region or window on a worker thread and passes each new picture to a
 * callback. start() resolves the target on the caller's thread, so a missing window or display
 * fails at once, then moves everything the worker needs, its X connection included, into the
 * thread. The worker sleeps until the pacer's next moment, reads the waiting X events, and grabs
 * only if something was drawn or the cursor changed. The mutex covers just the stop flag and the
 * note, the two things both threads touch. stop() raises the flag, wakes the worker and joins it.
 */
#include "sender/capture/QtCapture.h"

#include "sender/capture/SystemSound.h"
#include "sender/capture/CaptureClock.h"
#include "sender/capture/WindowTitles.h"
#include "sender/capture/x11/CompositeWindow.h"
#include "sender/capture/x11/CursorOverlay.h"
#include "sender/capture/x11/DamageTracker.h"
#include "sender/capture/x11/GrabPacer.h"
#include "sender/capture/x11/RefreshClock.h"
#include "sender/capture/x11/ShmImagePool.h"
#include "sender/capture/x11/X11ScreenMap.h"
#include "sender/capture/x11/X11WindowList.h"
#include "vamu/platform/audio/LoopbackCapture.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <optional>

#include <unistd.h>

namespace orva::sender {

namespace {

// Means "no limit" when asking for a window's damage: X sizes are 16-bit, so no window is wider or
// taller than 65536.
const QRect kAnywhere(0, 0, 1 << 16, 1 << 16);

// Everything the worker learns from the server's events between two grabs.
struct EventSummary
{
    bool windowGone = false;
    bool connectionLost = false;
};

// Empties the event queue without blocking. Damage and refresh events go to their trackers; the
// rest is checked for the window's end or a new shape.
EventSummary drainEvents(const x11::XcbConnection &connection, x11::DamageTracker &damage, x11::RefreshClock &refresh,
                         xcb_window_t window)
{
    EventSummary summary;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection.get())) {
        if (!damage.take(event) && !refresh.take(event)) {
            // The top bit only marks events sent by another client: 145 and 17 are both a
            // DestroyNotify.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_DESTROY_NOTIFY
                && reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == window)
                summary.windowGone = true;
            else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY)
                damage.markChanged(); // resized or shown again: its picture is new
        }
        std::free(event);
    }
    // The poll returns null for an empty queue and for a broken connection alike, so the error is
    // asked for separately.
    summary.connectionLost = xcb_connection_has_error(connection.get()) != 0;
    return summary;
}

} // namespace

QtCapture::QtCapture() = default;

QtCapture::~QtCapture()
{
    stop();
}

bool QtCapture::capturesScreen() const
{
    return true;
}

void QtCapture::setFrameDemand(std::function<bool()> wanted)
{
    // Copied into the worker's Grab by start(), so a change takes effect with the next start.
    m_wanted = std::move(wanted);
}

QString QtCapture::note() const
{
    // The worker writes the note while other threads may read it.
    std::lock_guard lock(m_mutex);
    return m_note;
}

QString QtCapture::soundNote() const
{
    if (!m_soundNote.isEmpty())
        return m_soundNote;
    // The sound server going away while sending shows too.
    return m_loopback ? m_loopback->note() : QString();
}

void QtCapture::setNote(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_note = text;
}

// Opens a fresh X connection and fills in what to grab. On failure the half-filled Grab is simply
// dropped by start(), which closes the connection with it.
bool QtCapture::resolve(const CaptureTarget &target, Grab *grab, QString *error) const
{
    QString reason;
    grab->connection = x11::XcbConnection::open(&reason);
    if (!grab->connection) {
        if (error)
            *error = reason;
        return false;
    }
    if (target.kind == CaptureKind::Window) {
        for (const x11::ClientWindow &window : x11::clientWindows(*grab->connection)) {
            // The title must match exactly, and the first window wins when two share one. Unlisted
            // titles are refused even when they match.
            if (isListedWindowTitle(window.title) && window.title == target.window) {
                grab->window = window.id;
                grab->screen = window.screen;
                grab->windowTitle = window.title;
                return true;
            }
        }
        if (error)
            *error = QStringLiteral("window not found: %1").arg(target.window);
        return false;
    }
    const std::optional<x11::DisplayArea> area = x11::displayArea(*grab->connection, target.display);
    if (!area) {
        // Displays count from 0 in the code but from 1 in the message: index 1 reads "display 2".
        if (error)
            *error = QStringLiteral("display %1 not found").arg(target.display + 1);
        return false;
    }
    grab->screen = area->screen;
    grab->area = area->rect;
    // Only a region's own changes need a new picture (the pump cuts it out of the whole).
    grab->watched = area->rect;
    if (target.kind == CaptureKind::Region) {
        // The region is relative to its display. On a display at (1920,0), a region at (100,50) is
        // watched at (2020,50) on the root, and what hangs over the edge is cut off. If nothing is
        // left, the whole display stays watched.
        const QRect region = target.region.translated(area->rect.topLeft()).intersected(area->rect);
        if (!region.isEmpty())
            grab->watched = region;
    }
    return true;
}

bool QtCapture::start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame, AudioCallback onAudio,
                      QString *error)
{
    stop();
    Grab grab;
    if (!resolve(target, &grab, error))
        return false;
    // A rate of 0 or less becomes 1, so the pacer is not given an empty rate.
    grab.fps = std::clamp(fps, 1, 240);
    grab.onFrame = std::move(onFrame);
    grab.wanted = m_wanted;
    {
        // Cleared only after stop() has joined the old worker, which would otherwise miss its
        // order to end.
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    // The worker owns the Grab from here on; the X connection closes when run() returns.
    m_worker = std::thread(&QtCapture::run, this, std::move(grab));
    if (audio)
        startSound(std::move(onAudio));
    return true;
}

void QtCapture::startSound(AudioCallback onAudio)
{
    QString problem;
    m_loopback = startSystemSound(std::move(onAudio), &problem);
    m_soundNote = m_loopback ? QString() : problem;
}

void QtCapture::stop()
{
    if (m_loopback) {
        m_loopback->stop();
        m_loopback.reset();
    }
    m_soundNote.clear();
    {
        // Set under the mutex, so the worker cannot test the flag and then miss the wake-up before
        // it sleeps.
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    // Not joinable when no worker was started, so stop() may be called repeatedly.
    if (m_worker.joinable())
        m_worker.join();
}

// Sleeps until the deadline or a stop, and returns false on a stop. A deadline already past skips
// the sleep but still reads the flag, so a worker running late can be stopped too.
bool QtCapture::waitUntil(qint64 deadlineNs)
{
    std::unique_lock lock(m_mutex);
    const qint64 waitNs = deadlineNs - capture::monotonicNs();
    if (waitNs > 0)
        m_wake.wait_for(lock, std::chrono::nanoseconds(waitNs), [this] { return m_stopRequested; });
    return !m_stopRequested;
}

void QtCapture::run(Grab grab)
{
    const x11::XcbConnection &connection = *grab.connection;
    xcb_connection_t *c = connection.get();
    const xcb_window_t root = connection.screen(grab.screen)->root;
    const bool isWindow = grab.window != XCB_WINDOW_NONE;

    std::optional<x11::CompositeWindow> window;
    if (isWindow) {
        // Told when the window goes away, changes size or shows again.
        const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_change_window_attributes(c, grab.window, XCB_CW_EVENT_MASK, mask);
        window.emplace(connection, grab.window);
    }
    x11::DamageTracker damage(connection, isWindow ? grab.window : root);
    std::optional<x11::ShmImagePool> pool;
    if (x11::ShmImagePool::isAvailable(connection))
        pool.emplace(connection, kPoolBuffers);
    x11::CursorOverlay cursor(connection);
    x11::RefreshClock refresh(connection, root);
    // xcb buffers requests; this sends any still waiting, so the server has them before the first
    // sleep.
    xcb_flush(c);

    x11::GrabPacer pacer(grab.fps, capture::monotonicNs());
    // Once the source is lost, the thread keeps idling at the pacer's rate until stop() joins it.
    bool ended = false;
    QRect windowOnRoot;
    while (waitUntil(pacer.current().atNs)) {
        if (ended || !grab.onFrame) {
            pacer.advance(std::nullopt, capture::monotonicNs());
            continue;
        }
        // The refresh's answers come with the other events; the next grab is planned with
        // the latest.
        const EventSummary events = drainEvents(connection, damage, refresh, grab.window);
        const qint64 now = capture::monotonicNs();
        // Advanced before any of the exits below: a pass without a picture must still move the
        // deadline, or the loop would spin on one already past.
        pacer.advance(refresh.phase(now), now);
        if (events.connectionLost) {
            setNote(QStringLiteral("the connection to the X display was lost"));
            ended = true;
            continue;
        }
        if (events.windowGone) {
            setNote(QStringLiteral("the window was closed: %1").arg(grab.windowTitle));
            ended = true;
            continue;
        }

        // Nobody wants pictures now: the damage keeps count, the grab waits.
        if (grab.wanted && !grab.wanted())
            continue;

        // Look before grabbing: what was drawn into, and where the cursor went. A window's
        // damage is its own; the window's place is known from its last picture.
        const QRect watched = isWindow ? windowOnRoot : grab.watched;
        const bool cursorChanged = cursor.refresh(watched);
        const bool drawn = damage.takeChange(isWindow ? kAnywhere : watched);
        if (!drawn && !cursorChanged)
            continue;

        xcb_drawable_t drawable = root;
        QRect area = grab.area;
        QPoint origin = grab.area.topLeft();
        x11::CompositeWindow::Picture picture;
        if (isWindow) {
            const auto state = window->picture(&picture);
            if (state == x11::CompositeWindow::State::Gone) {
                setNote(QStringLiteral("the window was closed: %1").arg(grab.windowTitle));
                ended = true;
                continue;
            }
            if (state == x11::CompositeWindow::State::Hidden)
                continue; // the last picture stays until it shows again
            // Without an off-screen pixmap the window itself is read.
            drawable = picture.pixmap != XCB_PIXMAP_NONE ? picture.pixmap : grab.window;
            area = picture.content;
            origin = picture.originOnRoot;
            windowOnRoot = QRect(origin, area.size());
        }

        bool failed = false;
        QImage image = pool ? pool->grab(drawable, area, &failed) : x11::grabWithoutShm(connection, drawable, area);
        // Given back before the null check, so a failed grab releases it too.
        if (isWindow)
            window->release(picture);
        // takeChange() has already used up the change. Unless it is marked again, a screen that
        // now stands still would keep showing the old picture.
        if (image.isNull()) {
            // Every buffer still out, or the window went just now: try again next time.
            damage.markChanged();
            continue;
        }
        // The cursor is drawn after the grab, with the image's top left given in root coordinates.
        cursor.drawOnto(image, origin);
        grab.onFrame(CapturedFrame{image, capture::monotonicNs()});
    }
}

} // namespace orva::sender
