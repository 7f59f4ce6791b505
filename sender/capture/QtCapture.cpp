#include "sender/capture/QtCapture.h"

#include "sender/capture/SystemSound.h"
#include "sender/capture/CaptureClock.h"
#include "sender/capture/CaptureLists.h"
#include "sender/capture/MonitorMatch.h"
#include "sender/capture/WindowTitles.h"
#include "sender/capture/x11/CompositeWindow.h"
#include "sender/capture/x11/CursorOverlay.h"
#include "sender/capture/x11/DamageTracker.h"
#include "sender/capture/x11/GrabPacer.h"
#include "sender/capture/x11/RandrMonitors.h"
#include "sender/capture/x11/RefreshClock.h"
#include "sender/capture/x11/RefreshProbeWindow.h"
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

const QRect kAnywhere(0, 0, 1 << 16, 1 << 16);
// How often a lost monitor or window is looked for, and the monitors read again where the
// server's events could have been missed.
constexpr qint64 kLookAgainNs = 1'000'000'000;

// The part of a display that is sent: a region's own changes are all that need a new
// picture (the pump cuts it out of the whole).
QRect watchedPart(const CaptureTarget &target, const QRect &area)
{
    if (target.kind != CaptureKind::Region)
        return area;
    const QRect region = target.region.translated(area.topLeft()).intersected(area);
    return region.isEmpty() ? area : region;
}

QList<MonitorSeen> seen(const QList<x11::RandrMonitor> &monitors)
{
    QList<MonitorSeen> list;
    for (const x11::RandrMonitor &monitor : monitors)
        list.append(MonitorSeen{monitor.name, monitor.rect});
    return list;
}

} // namespace

// One run's state on the capture thread: what is grabbed, and following it through the
// desktop's changes (monitors changed, the screen resized, the window closed or renamed).
class QtCapture::Worker
{
public:
    Worker(QtCapture &owner, Grab grab)
        : m_owner(owner)
        , m_grab(std::move(grab))
        , m_connection(*m_grab.connection)
        , m_root(m_connection.screen(m_grab.screen)->root)
        , m_isWindow(m_grab.window != XCB_WINDOW_NONE)
        , m_randr(m_connection, m_root)
        , m_cursor(m_connection)
        , m_pacer(m_grab.fps, capture::monotonicNs())
    {
        m_titleAtom = m_connection.atom("_NET_WM_NAME");
        if (m_isWindow) {
            attachWindow(m_grab.window);
        } else {
            m_damage.emplace(m_connection, m_root);
            // The root answers with the refresh of its first CRTC: right where there is only
            // one. With several, a probe in the middle of the area asks for the one showing it.
            if (x11::activeCrtcCount(m_connection, m_root) > 1)
                m_probe.emplace(m_connection, m_root, m_grab.area);
            m_refresh.emplace(m_connection, m_probe && m_probe->id() != XCB_WINDOW_NONE ? m_probe->id() : m_root);
            makePool();
        }
        xcb_flush(m_connection.get());
        m_nextLookNs = capture::monotonicNs() + kLookAgainNs;
    }

    void run();

private:
    struct Events
    {
        bool windowGone = false;
        bool titleChanged = false;
        bool screenChanged = false;
        bool connectionLost = false;
    };
    Events drainEvents();
    void makePool();
    void attachWindow(xcb_window_t window);
    void detachWindow();
    void lose(StillCause cause, const QString &note);
    void followMonitor();
    void lookForWindow();
    void followTitle();
    void grabOnce();

    QtCapture &m_owner;
    Grab m_grab;
    const x11::XcbConnection &m_connection;
    const xcb_window_t m_root;
    const bool m_isWindow;
    x11::RandrChanges m_randr;
    x11::CursorOverlay m_cursor;
    x11::GrabPacer m_pacer;
    xcb_atom_t m_titleAtom = XCB_ATOM_NONE;
    std::optional<x11::CompositeWindow> m_window;
    std::optional<x11::DamageTracker> m_damage;
    std::optional<x11::RefreshProbeWindow> m_probe;
    std::optional<x11::RefreshClock> m_refresh;
    std::optional<x11::ShmImagePool> m_pool;
    bool m_lost = false;  // what was chosen is out of sight: nothing is grabbed
    bool m_still = false; // the owner was told so, and not yet that pictures come again
    bool m_ended = false; // the connection is gone
    qint64 m_nextLookNs = 0;
    QRect m_windowOnRoot;
};

void QtCapture::Worker::makePool()
{
    // Made anew for every size: buffers of the old one stay alive as long as their
    // pictures are out.
    m_pool.reset();
    if (x11::ShmImagePool::isAvailable(m_connection))
        m_pool.emplace(m_connection, kPoolBuffers);
}

void QtCapture::Worker::attachWindow(xcb_window_t window)
{
    m_refresh.reset();
    m_damage.reset();
    m_window.reset();
    m_grab.window = window;
    // Told when the window goes away, changes size, shows again or is renamed.
    const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(m_connection.get(), window, XCB_CW_EVENT_MASK, mask);
    m_window.emplace(m_connection, window);
    m_damage.emplace(m_connection, window);
    // Present answers with the refresh of the monitor the window is on.
    m_refresh.emplace(m_connection, window);
    m_windowOnRoot = QRect();
    makePool();
    xcb_flush(m_connection.get());
}

void QtCapture::Worker::detachWindow()
{
    m_refresh.reset();
    m_damage.reset();
    m_window.reset();
    m_grab.window = XCB_WINDOW_NONE;
}

void QtCapture::Worker::lose(StillCause cause, const QString &note)
{
    m_lost = true;
    m_still = true;
    m_owner.m_report.setStill(cause, note);
}

QtCapture::Worker::Events QtCapture::Worker::drainEvents()
{
    Events events;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection.get())) {
        const uint8_t type = event->response_type & 0x7f;
        if (m_randr.take(event)) {
            events.screenChanged = true;
        } else if ((m_damage && m_damage->take(event)) || (m_refresh && m_refresh->take(event))) {
        } else if (type == XCB_DESTROY_NOTIFY) {
            if (reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == m_grab.window)
                events.windowGone = true;
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (property->window == m_grab.window
                && (property->atom == m_titleAtom || property->atom == XCB_ATOM_WM_NAME))
                events.titleChanged = true;
        } else if ((type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY) && m_damage) {
            m_damage->markChanged(); // resized or shown again: its picture is new
        }
        std::free(event);
    }
    events.connectionLost = xcb_connection_has_error(m_connection.get()) != 0;
    return events;
}

// Where the target's monitor is now: moved or resized it is followed (the pictures take
// its new size), gone it is not grabbed at all, back it is grabbed again.
void QtCapture::Worker::followMonitor()
{
    const QRect root = x11::rootRect(m_connection, m_root);
    std::optional<QRect> place;
    if (const auto monitors = x11::randrMonitors(m_connection, m_root)) {
        CaptureTarget wanted = m_grab.target;
        wanted.display = -1; // the name decides, never the index
        if (const auto index = findTargetMonitor(wanted, seen(*monitors))) {
            place = monitors->at(*index).rect;
            if (m_grab.target.monitorGeometry != *place) {
                m_grab.target.monitorGeometry = *place;
                m_owner.m_report.setFollowed(m_grab.target);
            }
        }
    } else {
        // Without monitors only the screen is known: what was there stays, cut to its size.
        place = m_grab.area;
    }
    const QRect area = place ? place->intersected(root) : QRect();
    if (area.isEmpty()) {
        if (!m_lost)
            lose(StillCause::MonitorRemoved,
                 QStringLiteral("monitor %1 is no longer connected")
                     .arg(m_grab.target.monitor.isEmpty() ? QString::number(m_grab.target.display + 1)
                                                          : m_grab.target.monitor));
        return;
    }
    if (!m_lost && area == m_grab.area)
        return;
    const bool resized = area.size() != m_grab.area.size();
    m_grab.area = area;
    m_grab.watched = watchedPart(m_grab.target, area);
    if (resized)
        makePool();
    if (m_probe)
        m_probe->moveTo(area);
    m_damage->markChanged();
    m_lost = false; // the still ends with the next picture
}

// A closed window's title is looked for again: a window of that title is the target.
void QtCapture::Worker::lookForWindow()
{
    for (const x11::ClientWindow &window : x11::clientWindows(m_connection)) {
        if (window.screen == m_grab.screen && window.title == m_grab.target.window) {
            attachWindow(window.id);
            m_lost = false;
            return;
        }
    }
}

void QtCapture::Worker::followTitle()
{
    const QString title = x11::windowTitle(m_connection, m_grab.window);
    // A blank or placeholder title would never be found again: the last real one stays.
    if (title == m_grab.target.window || !isListedWindowTitle(title))
        return;
    m_grab.target.window = title;
    m_owner.m_report.setFollowed(m_grab.target);
}

void QtCapture::Worker::run()
{
    while (m_owner.waitUntil(m_pacer.current().atNs)) {
        if (m_ended || !m_grab.onFrame) {
            m_pacer.advance(std::nullopt, capture::monotonicNs());
            continue;
        }
        // The refresh's answers come with the other events; the next grab is planned with
        // the latest.
        const Events events = drainEvents();
        const qint64 now = capture::monotonicNs();
        m_pacer.advance(m_refresh ? m_refresh->phase(now) : std::nullopt, now);
        if (events.connectionLost) {
            m_ended = true;
            lose(StillCause::SourceLost, QStringLiteral("the connection to the X display was lost"));
            continue;
        }
        const bool lookAgain = now >= m_nextLookNs;
        if (lookAgain)
            m_nextLookNs = now + kLookAgainNs;
        if (m_isWindow) {
            if (events.titleChanged && !m_lost)
                followTitle();
            if (events.windowGone && !m_lost) {
                detachWindow();
                lose(StillCause::WindowClosed, QStringLiteral("the window was closed: %1").arg(m_grab.target.window));
            }
            if (m_lost && lookAgain)
                lookForWindow();
        } else if (events.screenChanged || lookAgain) {
            followMonitor();
        }
        if (m_lost)
            continue;
        grabOnce();
    }
}

void QtCapture::Worker::grabOnce()
{
    // Nobody wants pictures now: the damage keeps count, the grab waits.
    if (m_grab.wanted && !m_grab.wanted())
        return;

    // Look before grabbing: what was drawn into, and where the cursor went. A window's
    // damage is its own; the window's place is known from its last picture.
    const QRect watched = m_isWindow ? m_windowOnRoot : m_grab.watched;
    const bool cursorChanged = m_cursor.refresh(watched);
    const bool drawn = m_damage->takeChange(m_isWindow ? kAnywhere : watched);
    if (!drawn && !cursorChanged && !m_still)
        return;

    xcb_drawable_t drawable = m_root;
    QRect area = m_grab.area;
    QPoint origin = m_grab.area.topLeft();
    x11::CompositeWindow::Picture picture;
    if (m_isWindow) {
        const auto state = m_window->picture(&picture);
        if (state == x11::CompositeWindow::State::Gone) {
            detachWindow();
            lose(StillCause::WindowClosed, QStringLiteral("the window was closed: %1").arg(m_grab.target.window));
            return;
        }
        if (state == x11::CompositeWindow::State::Hidden)
            return; // the last picture stays until it shows again
        drawable = picture.pixmap != XCB_PIXMAP_NONE ? picture.pixmap : m_grab.window;
        area = picture.content;
        origin = picture.originOnRoot;
        m_windowOnRoot = QRect(origin, area.size());
    }

    bool failed = false;
    QImage image = m_pool ? m_pool->grab(drawable, area, &failed) : x11::grabWithoutShm(m_connection, drawable, area);
    if (m_isWindow)
        m_window->release(picture);
    if (image.isNull()) {
        // Every buffer still out, the window went just now, or the screen changed under
        // the grab (its events come next): try again next time.
        m_damage->markChanged();
        return;
    }
    m_cursor.drawOnto(image, origin);
    m_grab.onFrame(CapturedFrame{image, capture::monotonicNs()});
    if (m_still) {
        m_still = false;
        m_owner.m_report.clearStill();
    }
}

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

QString QtCapture::soundNote() const
{
    if (!m_soundNote.isEmpty())
        return m_soundNote;
    // The sound server going away while sending shows too.
    return m_loopback ? m_loopback->note() : QString();
}

bool QtCapture::resolve(const CaptureTarget &target, Grab *grab, QString *error) const
{
    QString reason;
    grab->connection = x11::XcbConnection::open(&reason);
    if (!grab->connection) {
        if (error)
            *error = reason;
        return false;
    }
    grab->target = target;
    if (target.kind == CaptureKind::Window) {
        for (const x11::ClientWindow &window : x11::clientWindows(*grab->connection)) {
            if (isListedWindowTitle(window.title) && window.title == target.window) {
                grab->window = window.id;
                grab->screen = window.screen;
                return true;
            }
        }
        if (error)
            *error = QStringLiteral("window not found: %1").arg(target.window);
        return false;
    }
    return resolveDisplay(target, grab, error);
}

// The display by the monitor it remembers, wherever that now is in the list; a target
// stored before monitors were remembered by its index, and from then on by that monitor.
bool QtCapture::resolveDisplay(const CaptureTarget &target, Grab *grab, QString *error) const
{
    const auto notFound = [&] {
        if (error)
            *error = QStringLiteral("display %1 not found").arg(target.display + 1);
        return false;
    };
    const QList<DisplayInfo> displays = listDisplays();
    const std::optional<qsizetype> index = findTargetDisplay(target, displays);
    if (!index)
        return notFound();
    const std::optional<x11::DisplayArea> area = x11::displayArea(*grab->connection, int(*index));
    if (!area)
        return notFound();
    grab->screen = area->screen;
    grab->area = area->rect;
    grab->target.monitor = displays.at(*index).name;
    // The platform's list may not have caught up with the server yet: the server decides.
    const xcb_window_t root = grab->connection->screen(area->screen)->root;
    if (const auto monitors = x11::randrMonitors(*grab->connection, root)) {
        CaptureTarget wanted = grab->target;
        wanted.display = -1;
        wanted.monitorGeometry = area->rect;
        const auto onServer = findTargetMonitor(wanted, seen(*monitors));
        if (!onServer)
            return notFound();
        grab->area = monitors->at(*onServer).rect.intersected(x11::rootRect(*grab->connection, root));
        if (grab->area.isEmpty())
            return notFound();
    }
    grab->target.monitorGeometry = grab->area;
    grab->watched = watchedPart(target, grab->area);
    return true;
}

bool QtCapture::start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame, AudioCallback onAudio,
                      QString *error)
{
    stop();
    Grab grab;
    if (!resolve(target, &grab, error))
        return false;
    grab.fps = std::clamp(fps, 1, 240);
    grab.onFrame = std::move(onFrame);
    grab.wanted = m_wanted;
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    // A new start begins without the last run's problem; a target that did not remember its
    // monitor does from now on.
    const bool learnt = grab.target.monitor != target.monitor || grab.target.monitorGeometry != target.monitorGeometry;
    m_report.restart(learnt ? std::optional<CaptureTarget>(grab.target) : std::nullopt);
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
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    m_report.stopped();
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
    Worker worker(*this, std::move(grab));
    worker.run();
}

} // namespace orva::sender
