#include "sender/capture/windows/DesktopCapture.h"

#include "sender/capture/CaptureClock.h"
#include "sender/capture/CaptureLists.h"
#include "sender/capture/FrameDeadlines.h"
#include "sender/capture/MonitorMatch.h"
#include "sender/capture/SystemSound.h"
#include "sender/capture/WindowTitles.h"
#include "sender/capture/windows/DxgiDuplication.h"
#include "sender/capture/windows/GdiGrabber.h"
#include "sender/capture/windows/WinCursor.h"
#include "sender/capture/windows/WinErrorText.h"
#include "sender/capture/windows/WinMonitors.h"
#include "sender/capture/windows/WinWindowList.h"
#include "vamu/platform/audio/LoopbackCapture.h"

#include <windows.h>

#include <timeapi.h>

#include <algorithm>

namespace orva::sender {

namespace {

// How often a lost monitor or window is looked for, monitors read again and a window's
// title looked at.
constexpr qint64 kLookAgainNs = 1'000'000'000;
// How long GDI stands in before desktop duplication is tried again (it comes back after
// the secure desktop, a full-screen program or a driver update).
constexpr qint64 kDuplicationRetryNs = 5'000'000'000;
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// Windows 10 version 1803 and later; older headers do not name it.
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

QList<MonitorSeen> seen(const QList<win::WinMonitor> &monitors)
{
    QList<MonitorSeen> list;
    for (const win::WinMonitor &monitor : monitors)
        list.append(MonitorSeen{monitor.device, monitor.rect});
    return list;
}

} // namespace

// One run's state on the capture thread.
class DesktopCapture::Worker
{
public:
    Worker(DesktopCapture &owner, Plan plan)
        : m_owner(owner)
        , m_plan(std::move(plan))
        , m_isWindow(m_plan.window != 0)
        , m_deadlines(m_plan.fps, capture::monotonicNs())
    {
        m_nextLookNs = capture::monotonicNs() + kLookAgainNs;
    }

    void run();

private:
    void lose(StillCause cause, const QString &note);
    void followMonitor();
    void followWindow();
    QImage grabDisplay(bool *fresh);
    QImage grabWindow(QPoint *origin);
    void deliver(QImage picture, QPoint origin);

    DesktopCapture &m_owner;
    Plan m_plan;
    const bool m_isWindow;
    FrameDeadlines m_deadlines;
    win::GdiGrabber m_gdi;
    win::WinCursor m_cursor;
    std::unique_ptr<win::DxgiDuplication> m_duplication;
    qint64 m_nextDuplicationNs = 0;
    QString m_duplicationProblem; // why GDI stands in, as last logged
    QImage m_clean;               // the last desktop image, without the cursor
    QString m_grabProblem;        // the last failed grab's reason, as the note has it
    bool m_lost = false;          // what was chosen is out of sight: nothing is grabbed
    bool m_still = false;         // the owner was told so, and not yet that pictures come again
    qint64 m_nextLookNs = 0;
};

void DesktopCapture::Worker::lose(StillCause cause, const QString &note)
{
    m_lost = true;
    m_still = true;
    m_duplication.reset();
    m_clean = QImage();
    m_owner.m_report.setStill(cause, note);
}

// Where the target's monitor is now: moved or resized it is followed, gone it is not
// grabbed at all, back it is grabbed again.
void DesktopCapture::Worker::followMonitor()
{
    CaptureTarget wanted = m_plan.target;
    wanted.display = -1; // the device name decides, never the index
    const QList<win::WinMonitor> monitors = win::winMonitors();
    const auto index = findTargetMonitor(wanted, seen(monitors));
    if (!index) {
        if (!m_lost)
            lose(StillCause::MonitorRemoved,
                 QStringLiteral("monitor %1 is no longer connected")
                     .arg(m_plan.target.monitor.isEmpty() ? QString::number(m_plan.target.display + 1)
                                                          : m_plan.target.monitor));
        return;
    }
    const QRect place = monitors.at(*index).rect;
    if (!m_lost && place == m_plan.area)
        return;
    if (place != m_plan.target.monitorGeometry) {
        m_plan.target.monitorGeometry = place;
        m_owner.m_report.setFollowed(m_plan.target);
    }
    if (place != m_plan.area) {
        m_plan.area = place;
        // The duplication of the old mode ends by itself; a new one has the new size.
        m_duplication.reset();
        m_nextDuplicationNs = 0;
        m_clean = QImage();
    }
    m_lost = false; // the still ends with the next picture
}

// A closed window's title is looked for again; an open one's new title is followed.
void DesktopCapture::Worker::followWindow()
{
    if (m_lost) {
        for (const win::WinWindow &window : win::capturableWindows()) {
            if (window.title == m_plan.target.window) {
                m_plan.window = window.handle;
                m_lost = false;
                return;
            }
        }
        return;
    }
    const QString title = win::windowTitle(m_plan.window);
    // A blank or placeholder title would never be found again: the last real one stays.
    if (title == m_plan.target.window || !isListedWindowTitle(title))
        return;
    m_plan.target.window = title;
    m_owner.m_report.setFollowed(m_plan.target);
}

QImage DesktopCapture::Worker::grabDisplay(bool *fresh)
{
    *fresh = true;
    const qint64 now = capture::monotonicNs();
    if (!m_duplication && now >= m_nextDuplicationNs) {
        QString reason;
        m_duplication = win::DxgiDuplication::open(m_plan.target.monitor, &reason);
        if (m_duplication && m_duplication->desktopRect() != m_plan.area) {
            // The monitor list and the duplication disagree while a mode change settles.
            reason = QStringLiteral("the output is still changing mode");
            m_duplication.reset();
        }
        if (m_duplication) {
            if (!m_duplicationProblem.isEmpty())
                qInfo("desktop capture: %s is captured by desktop duplication again",
                      qUtf8Printable(m_plan.target.monitor));
            m_duplicationProblem.clear();
            m_clean = QImage();
        } else {
            if (reason != m_duplicationProblem)
                qInfo("desktop capture: no desktop duplication for %s (%s); capturing through GDI",
                      qUtf8Printable(m_plan.target.monitor), qUtf8Printable(reason));
            m_duplicationProblem = reason;
            m_nextDuplicationNs = now + kDuplicationRetryNs;
        }
    }
    if (m_duplication) {
        QImage picture;
        QString reason;
        switch (m_duplication->next(0, &picture, &reason)) {
        case win::DxgiDuplication::Next::Picture:
            m_clean = picture;
            return picture;
        case win::DxgiDuplication::Next::Unchanged:
            if (!m_clean.isNull()) {
                *fresh = false;
                return m_clean;
            }
            return {}; // the first picture comes with the next change
        case win::DxgiDuplication::Next::Lost:
            qInfo("desktop capture: %s: %s; opening it again", qUtf8Printable(m_plan.target.monitor),
                  qUtf8Printable(reason));
            m_duplication.reset();
            m_duplicationProblem = reason;
            m_nextDuplicationNs = 0;
            m_clean = QImage();
            break; // this picture through GDI
        }
    }
    QString problem;
    QImage picture = m_gdi.grabDesktop(m_plan.area, &problem);
    if (picture.isNull() && problem != m_grabProblem)
        m_owner.m_report.setNote(problem);
    m_grabProblem = picture.isNull() ? problem : QString();
    return picture;
}

QImage DesktopCapture::Worker::grabWindow(QPoint *origin)
{
    const HWND window = reinterpret_cast<HWND>(m_plan.window);
    if (!IsWindow(window)) {
        lose(StillCause::WindowClosed, QStringLiteral("the window was closed: %1").arg(m_plan.target.window));
        return {};
    }
    if (IsIconic(window))
        return {}; // the last picture stays until it shows again
    QString problem;
    QRect place;
    QImage picture = m_gdi.grabWindow(m_plan.window, &place, &problem);
    if (picture.isNull() && problem != m_grabProblem)
        m_owner.m_report.setNote(problem);
    m_grabProblem = picture.isNull() ? problem : QString();
    *origin = place.topLeft();
    return picture;
}

void DesktopCapture::Worker::deliver(QImage picture, QPoint origin)
{
    m_cursor.drawOnto(picture, origin);
    m_plan.onFrame(CapturedFrame{picture, capture::monotonicNs()});
    if (m_still) {
        m_still = false;
        m_owner.m_report.clearStill();
    }
}

void DesktopCapture::Worker::run()
{
    while (m_owner.waitUntil(m_deadlines.dueNs())) {
        const qint64 now = capture::monotonicNs();
        m_deadlines.take(now);
        if (!m_plan.onFrame)
            continue;
        const bool lookAgain = now >= m_nextLookNs;
        if (lookAgain) {
            m_nextLookNs = now + kLookAgainNs;
            if (m_isWindow)
                followWindow();
            else
                followMonitor();
        }
        if (m_lost)
            continue;
        // Nobody wants pictures now: nothing is grabbed.
        if (m_plan.wanted && !m_plan.wanted())
            continue;
        if (m_isWindow) {
            QPoint origin;
            QImage picture = grabWindow(&origin);
            if (picture.isNull())
                continue;
            m_cursor.refresh(QRect(origin, picture.size()));
            deliver(std::move(picture), origin);
            continue;
        }
        bool fresh = true;
        QImage picture = grabDisplay(&fresh);
        const bool cursorMoved = m_cursor.refresh(m_plan.area);
        // An unchanged desktop under a cursor that stayed put needs no new picture: the
        // pump sends the last one again.
        if (picture.isNull() || (!fresh && !cursorMoved && !m_still))
            continue;
        deliver(fresh ? std::move(picture) : picture.copy(), m_plan.area.topLeft());
    }
}

DesktopCapture::DesktopCapture() = default;

DesktopCapture::~DesktopCapture()
{
    stop();
}

bool DesktopCapture::capturesScreen() const
{
    return true;
}

void DesktopCapture::setFrameDemand(std::function<bool()> wanted)
{
    m_wanted = std::move(wanted);
}

QString DesktopCapture::soundNote() const
{
    if (!m_soundNote.isEmpty())
        return m_soundNote;
    // The audio device going away while sending shows too.
    return m_loopback ? m_loopback->note() : QString();
}

bool DesktopCapture::resolve(const CaptureTarget &target, Plan *plan, QString *error) const
{
    plan->target = target;
    if (target.kind == CaptureKind::Window) {
        for (const win::WinWindow &window : win::capturableWindows()) {
            if (window.title == target.window) {
                plan->window = window.handle;
                return true;
            }
        }
        if (error)
            *error = QStringLiteral("window not found: %1").arg(target.window);
        return false;
    }
    const auto notFound = [&] {
        if (error)
            *error = QStringLiteral("display %1 not found").arg(target.display + 1);
        return false;
    };
    // The display by the monitor it remembers, wherever that now is in the list; a target
    // stored before monitors were remembered by its index, and from then on by that monitor.
    const QList<DisplayInfo> displays = listDisplays();
    const std::optional<qsizetype> index = findTargetDisplay(target, displays);
    if (!index)
        return notFound();
    plan->target.monitor = displays.at(*index).name;
    // The system's list may be ahead of the application's: the system decides.
    CaptureTarget wanted = plan->target;
    wanted.display = -1;
    wanted.monitorGeometry = displays.at(*index).geometry;
    const QList<win::WinMonitor> monitors = win::winMonitors();
    const auto onDesktop = findTargetMonitor(wanted, seen(monitors));
    if (!onDesktop)
        return notFound();
    plan->area = monitors.at(*onDesktop).rect;
    plan->target.monitorGeometry = plan->area;
    return true;
}

bool DesktopCapture::start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame,
                           AudioCallback onAudio, QString *error)
{
    stop();
    Plan plan;
    if (!resolve(target, &plan, error))
        return false;
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A high-resolution timer keeps 60 deadlines a second; where the system has none, the
    // plain timer is made fine enough by asking for 1 ms timer resolution while capturing.
    m_timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!m_timer) {
        m_timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        m_coarseTimer = m_timer != nullptr;
        if (m_coarseTimer)
            timeBeginPeriod(1);
    }
    if (!m_stopEvent || !m_timer) {
        if (error)
            *error = QStringLiteral("the capture cannot wait for its frames (%1)").arg(win::lastErrorText());
        stop();
        return false;
    }
    plan.fps = std::clamp(fps, 1, 240);
    plan.onFrame = std::move(onFrame);
    plan.wanted = m_wanted;
    // A new start begins without the last run's problem; a target that did not remember its
    // monitor does from now on.
    const bool learnt = plan.target.monitor != target.monitor || plan.target.monitorGeometry != target.monitorGeometry;
    m_report.restart(learnt ? std::optional<CaptureTarget>(plan.target) : std::nullopt);
    m_worker = std::thread(&DesktopCapture::run, this, std::move(plan));
    if (audio) {
        QString problem;
        m_loopback = startSystemSound(std::move(onAudio), &problem);
        m_soundNote = m_loopback ? QString() : problem;
    }
    return true;
}

void DesktopCapture::stop()
{
    if (m_loopback) {
        m_loopback->stop();
        m_loopback.reset();
    }
    m_soundNote.clear();
    if (m_stopEvent)
        SetEvent(static_cast<HANDLE>(m_stopEvent));
    if (m_worker.joinable())
        m_worker.join();
    if (m_coarseTimer)
        timeEndPeriod(1);
    m_coarseTimer = false;
    if (m_timer)
        CloseHandle(static_cast<HANDLE>(m_timer));
    m_timer = nullptr;
    if (m_stopEvent)
        CloseHandle(static_cast<HANDLE>(m_stopEvent));
    m_stopEvent = nullptr;
    m_report.stopped();
}

bool DesktopCapture::waitUntil(qint64 deadlineNs)
{
    const HANDLE stopEvent = static_cast<HANDLE>(m_stopEvent);
    const qint64 waitNs = deadlineNs - capture::monotonicNs();
    if (waitNs <= 0)
        return WaitForSingleObject(stopEvent, 0) != WAIT_OBJECT_0;
    LARGE_INTEGER due;
    due.QuadPart = -std::max<qint64>(waitNs / 100, 1); // relative, in 100 ns units
    if (!SetWaitableTimer(static_cast<HANDLE>(m_timer), &due, 0, nullptr, nullptr, FALSE))
        return WaitForSingleObject(stopEvent, DWORD(waitNs / 1'000'000)) != WAIT_OBJECT_0;
    const HANDLE handles[] = {stopEvent, static_cast<HANDLE>(m_timer)};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0;
}

void DesktopCapture::run(Plan plan)
{
    Worker worker(*this, std::move(plan));
    worker.run();
}

} // namespace orva::sender
