#pragma once

#include <QMargins>
#include <QObject>

class QScrollArea;
class QWidget;

namespace orva::sender {

// Keeps a window as large as the contents of its scroll area ask for, within the screen's
// available area (the screen without task bars and panels). Contents that need more height
// than there is keep their sizes and scroll; they are never squeezed. The window follows
// every change of its contents (texts, languages, rows that come and go), and is moved
// back inside the available area when its frame leaves it.
class WindowFit : public QObject
{
public:
    WindowFit(QWidget *window, QScrollArea *area);

    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleFit();
    QMargins frameMargins() const;

    QWidget *m_window;
    QScrollArea *m_area;
    bool m_scheduled = false;
    bool m_frameKnown = false;
};

} // namespace orva::sender
