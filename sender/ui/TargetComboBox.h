#pragma once

#include "sender/capture/CaptureLists.h"
#include "sender/capture/CaptureTypes.h"

#include <QComboBox>
#include <QRect>

#include <functional>

namespace orva::sender {

// The rectangle a region target starts with.
inline constexpr QRect kDefaultRegion{0, 0, 1280, 720};

// Where the target list comes from: the platform's displays and windows, or a fixed set
// for tests.
struct CaptureTargetLists
{
    std::function<QList<DisplayInfo>()> displays = listDisplays;
    std::function<QList<WindowInfo>()> windows = listWindows;
    // On Wayland the desktop's own dialog chooses what is shared: the list then offers the
    // screen or the window the user picks there, and a region of that screen.
    bool desktopChooses = false;
};

// One entry of the target list: what the user reads, and the target it stands for (a
// display's or region's with the monitor it names).
struct TargetEntry
{
    QString label;
    CaptureTarget target;
};

// The entries the list offers for `lists` in the current language, without the entry of a
// chosen display or window that is not there now; the region entry is on the display of
// `current`.
QList<TargetEntry> targetEntries(const CaptureTargetLists &lists, const CaptureTarget &current);

// The capture-target list: displays, windows and a region, each entry's data the target
// as text. Windows open and close while the program runs, so the list is rebuilt each
// time the user opens it: aboutToShowList comes just before the popup.
class TargetComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Fills the list from `lists` in the current language, without signals, and selects
    // the entry of `current`; a window that is not open stays listed, marked as such.
    // A display (and a region's display) is found by the monitor it remembers, wherever
    // that now is in the list; one that is not connected stays listed, marked as such.
    void reload(const CaptureTargetLists &lists, const CaptureTarget &current);
    // The selected entry's target, with the monitor a display or region entry names.
    CaptureTarget currentTarget() const;
    // Gives the selected entry this target (a region's new rectangle); its text stays.
    void setCurrentTarget(const CaptureTarget &target);

    void showPopup() override;

signals:
    void aboutToShowList();

private:
    void addTarget(const QString &label, const CaptureTarget &target);
};

} // namespace orva::sender
