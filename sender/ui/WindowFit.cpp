#include "sender/ui/WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace orva::sender {

WindowFit::WindowFit(QWidget *window, QScrollArea *area)
    : QObject(window)
    , m_window(window)
    , m_area(area)
{
    m_window->installEventFilter(this);
    m_area->widget()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
        // Qt moves the window to another screen first; look once that is done.
        QTimer::singleShot(0, this, &WindowFit::bringBackOnScreen);
    });
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->widget() && event->type() == QEvent::LayoutRequest) {
        schedule(Change::Texts);
    } else if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (!m_shownOnce) {
                m_shownOnce = true;
                m_placing = true;
                schedule(Change::Structure);
            }
            break;
        case QEvent::ScreenChangeInternal:
            schedule(Change::Structure);
            QTimer::singleShot(0, this, &WindowFit::bringBackOnScreen);
            break;
        case QEvent::Move:
            // The window manager tells the frame's size once it has framed the window:
            // the first fit left room for a guess.
            if (m_placing && !m_frameKnown && m_window->isVisible())
                schedule(Change::Structure);
            break;
        case QEvent::Resize:
            if (m_window->size() != m_givenSize)
                m_userSized = true;
            updateScrollBar();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowFit::refit()
{
    schedule(Change::Structure);
}

// Changes come in bursts (a language switch retranslates every text): one look after them.
void WindowFit::schedule(Change change)
{
    if (change == Change::Structure)
        m_structureChanged = true;
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &WindowFit::runScheduled);
}

void WindowFit::runScheduled()
{
    m_scheduled = false;
    const bool structure = m_structureChanged;
    m_structureChanged = false;
    const QList<const QWidget *> rows = visibleRows();
    const bool rowsChanged = rows != m_rows;
    m_rows = rows;
    if ((structure || rowsChanged) && !m_userSized)
        fit();
    else
        growForContents();
}

QList<const QWidget *> WindowFit::visibleRows() const
{
    QList<const QWidget *> rows;
    const QWidget *contents = m_area->widget();
    for (const QWidget *widget : contents->findChildren<QWidget *>())
        if (widget->isVisibleTo(contents))
            rows << widget;
    return rows;
}

QSize WindowFit::neededSize()
{
    QWidget *contents = m_area->widget();
    if (QLayout *layout = contents->layout())
        layout->activate();
    const QSize hint = contents->sizeHint().expandedTo(contents->minimumSizeHint()).expandedTo(contents->minimumSize());
    int height = hint.height();
    if (contents->hasHeightForWidth())
        height = std::max(height, contents->heightForWidth(hint.width()));
    m_need = {hint.width(), height};
    return m_need;
}

QMargins WindowFit::frameMargins() const
{
    const QWindow *handle = m_window->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    if (!margins.isNull())
        return margins;
    // Not framed yet: leave room for a title bar rather than push the bottom off screen.
    return {0, m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8, 0, 0};
}

// The window's size with its frame filling the available area.
QSize WindowFit::largestSize() const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins();
    return {available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom()};
}

// Not adjustSize: that caps a window at two thirds of the screen.
void WindowFit::fit()
{
    const QSize need = neededSize();
    const QWindow *handle = m_window->windowHandle();
    m_frameKnown = handle && !handle->frameMargins().isNull();
    const QSize largest = largestSize();
    QSize size = need;
    // A bar beside contents that do not fit in height.
    if (size.height() > largest.height())
        size = {size.width() + m_area->verticalScrollBar()->sizeHint().width(), largest.height()};
    size.setWidth(std::min(size.width(), largest.width()));
    m_fittedFor = need;
    m_userSized = false;
    setWindowSize(size);
    placeInside();
}

// Only where the contents now need more than they did and more than the window has.
void WindowFit::growForContents()
{
    const QSize need = neededSize();
    const QSize now = m_window->size();
    const QSize largest = largestSize();
    const auto grown = [](int current, int needed, int before, int most) {
        if (needed <= current || needed <= before)
            return current;
        return std::max(current, std::min({current + needed - before, needed, most}));
    };
    QSize size(grown(now.width(), need.width(), m_fittedFor.width(), largest.width()),
               grown(now.height(), need.height(), m_fittedFor.height(), largest.height()));
    // Contents taller than the window scroll beside a bar, which takes its width from them
    // unless the window makes room for it.
    if (need.height() > size.height()) {
        const int withBar = need.width() + m_area->verticalScrollBar()->sizeHint().width();
        size.setWidth(std::max(size.width(), std::min(withBar, largest.width())));
    }
    m_fittedFor = m_fittedFor.expandedTo(need);
    if (size != now)
        setWindowSize(size);
    updateScrollBar();
}

void WindowFit::setWindowSize(const QSize &size)
{
    m_givenSize = size;
    if (m_window->size() != size)
        m_window->resize(size);
    updateScrollBar();
}

// The fit decides whether the bar shows: left to itself, the scroll area may keep a bar
// that narrows the contents until they wrap taller and need it.
void WindowFit::updateScrollBar()
{
    const bool scrolls = m_need.height() > m_window->height();
    m_area->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Where the window manager put the window at its first showing, the frame must still be
// inside the available area; later the place is the user's. The first look may come
// before the window manager framed the window, so there is one more once it has (or, where
// nothing ever frames it, once more at all).
void WindowFit::placeInside()
{
    if (!m_window->isVisible() || !m_placing)
        return;
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    if (m_frameKnown || ++m_unframedPlacements >= 2)
        m_placing = false;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins();
    const QSize outer(m_window->width() + frame.left() + frame.right(),
                      m_window->height() + frame.top() + frame.bottom());
    const QPoint at = m_window->pos();
    const QPoint inside(std::clamp(at.x(), available.left(),
                                   std::max(available.left(), available.right() + 1 - outer.width())),
                        std::clamp(at.y(), available.top(),
                                   std::max(available.top(), available.bottom() + 1 - outer.height())));
    if (inside != at)
        m_window->move(inside);
}

// A window whose screen went away would stay where no screen shows it.
void WindowFit::bringBackOnScreen()
{
    if (!m_window->isVisible())
        return;
    const QRect frame = m_window->frameGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return;
    const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    m_window->move(std::clamp(frame.x(), available.left(),
                              std::max(available.left(), available.right() + 1 - frame.width())),
                   std::clamp(frame.y(), available.top(),
                              std::max(available.top(), available.bottom() + 1 - frame.height())));
}

} // namespace orva::sender
