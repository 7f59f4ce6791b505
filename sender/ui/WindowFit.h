#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QSize>

class QScrollArea;
class QWidget;

namespace orva::sender {

// Keeps a window large enough for the contents of its scroll area, within the screen's
// available area (the screen without task bars and panels), and otherwise leaves its size
// and place to the user. Contents that need more height than there is keep their sizes
// and scroll; they are never squeezed.
//
// The window takes the contents' own size when it is first shown and when the contents
// change in structure (another language, rows shown or hidden, another screen), unless
// the user has sized it. Changing texts (the status every half second) only ever grow it,
// and only by as much as the contents now need beyond what they needed before and beyond
// the room the window has. It is placed inside the available area when first shown and
// never moved after, except back onto a screen when the screen it was on goes away.
class WindowFit : public QObject
{
public:
    WindowFit(QWidget *window, QScrollArea *area);

    // The window takes the contents' size now, whoever sized it.
    void fit();
    // The contents changed in structure: the window takes their size again, or, once the
    // user sized it, grows where they need more room.
    void refit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Change {
        Texts,
        Structure,
    };
    void schedule(Change change);
    void runScheduled();
    void growForContents();
    void bringBackOnScreen();
    // What the contents ask for now (kept as the last need).
    QSize neededSize();
    QSize largestSize() const;
    void setWindowSize(const QSize &size);
    void updateScrollBar();
    void placeInside();
    QList<const QWidget *> visibleRows() const;
    QMargins frameMargins() const;

    QWidget *m_window;
    QScrollArea *m_area;
    bool m_scheduled = false;
    bool m_structureChanged = false;
    bool m_frameKnown = false;
    bool m_userSized = false;
    bool m_shownOnce = false;
    bool m_placing = false;
    int m_unframedPlacements = 0;
    // The size this object last gave the window: any other size the window gets is the
    // user's (or the window manager's on the user's behalf).
    QSize m_givenSize;
    // What the contents needed when the window was last fitted or grown for them.
    QSize m_fittedFor;
    QSize m_need;
    QList<const QWidget *> m_rows;
};

} // namespace orva::sender
