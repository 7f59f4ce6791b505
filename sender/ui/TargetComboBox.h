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

// One entry of the target list: what the user reads, and the target as text.
struct TargetEntry
{
    QString label;
    QString target;
};

// The entries the list offers for `lists` in the current language, without the entry of a
// chosen window that is not open; the region entry is on the display of `current`.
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
    void reload(const CaptureTargetLists &lists, const CaptureTarget &current);

    void showPopup() override;

signals:
    void aboutToShowList();
};

} // namespace orva::sender
