#include "sender/ui/WindowFit.h"

#include <QEvent>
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
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->widget() && event->type() == QEvent::LayoutRequest) {
        scheduleFit();
    } else if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ScreenChangeInternal:
            scheduleFit();
            break;
        case QEvent::Move:
            // The window manager tells the frame's size once it has framed the window.
            if (!m_frameKnown)
                scheduleFit();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Changes come in bursts (a language switch retranslates every text): one fit after them.
void WindowFit::scheduleFit()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &WindowFit::fit);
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

// Not adjustSize: that caps a window at two thirds of the screen.
void WindowFit::fit()
{
    m_scheduled = false;
    QWidget *contents = m_area->widget();
    if (QLayout *layout = contents->layout())
        layout->activate();
    const QSize hint = contents->sizeHint().expandedTo(contents->minimumSizeHint()).expandedTo(contents->minimumSize());
    int width = hint.width();
    int height = hint.height();
    if (contents->hasHeightForWidth())
        height = std::max(height, contents->heightForWidth(width));

    const QScreen *screen = m_window->screen();
    if (!screen) {
        m_window->resize(width, height);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins();
    const QWindow *handle = m_window->windowHandle();
    m_frameKnown = handle && !handle->frameMargins().isNull();
    const int highest = available.height() - frame.top() - frame.bottom();
    // The fit decides whether the bar shows: left to itself, the scroll area may keep a bar
    // that narrows the contents until they wrap taller and need it.
    const bool scrolls = height > highest;
    m_area->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (scrolls) {
        height = highest;
        width += m_area->verticalScrollBar()->sizeHint().width();
    }
    width = std::min(width, available.width() - frame.left() - frame.right());
    if (m_window->size() != QSize(width, height))
        m_window->resize(width, height);

    if (!m_window->isVisible())
        return;
    const QSize outer(width + frame.left() + frame.right(), height + frame.top() + frame.bottom());
    const QPoint at = m_window->pos();
    const QPoint inside(std::clamp(at.x(), available.left(),
                                   std::max(available.left(), available.right() + 1 - outer.width())),
                        std::clamp(at.y(), available.top(),
                                   std::max(available.top(), available.bottom() + 1 - outer.height())));
    if (inside != at)
        m_window->move(inside);
}

} // namespace orva::sender
