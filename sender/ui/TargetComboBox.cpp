/*
 * Builds the list of things that can be captured and turns the selected entry back into a target.
 * targetEntries makes the entries as plain data from the supplied list functions, and reload puts
 * them into the box and finds the current choice among them. Each entry carries its target as
 * text, plus the monitor's name and geometry under two extra roles, and currentTarget joins these
 * again. reload selects partly by position, so the order in targetEntries is a contract: displays
 * first, then windows, the region last.
 */
#include "sender/ui/TargetComboBox.h"

#include "sender/capture/MonitorMatch.h"
#include "sender/core/SenderSettings.h"

#include <QCoreApplication>
#include <QSignalBlocker>

namespace orva::sender {

namespace {

// Counted in UTF-16 units. Only the label is cut; the entry's target keeps the whole title.
constexpr int kShownTitleLength = 60;
// Beside the target's text (Qt::UserRole): the monitor a display or region entry names.
constexpr int kMonitorRole = Qt::UserRole + 1;
constexpr int kMonitorGeometryRole = Qt::UserRole + 2;

// The first characters of a title for a list entry, never ending in half a surrogate pair.
QString shownTitle(const QString &title)
{
    if (title.size() <= kShownTitleLength)
        return title;
    int length = kShownTitleLength;
    // With a high surrogate at index 59, its other half at index 60 would be cut off, so 59 units
    // are kept.
    if (title.at(length - 1).isHighSurrogate())
        --length;
    return title.left(length);
}

QString windowEntryLabel(const WindowInfo &window)
{
    // A title "Editor - a.txt" from an application "Editor" stays as it is; "a.txt" becomes
    // "Editor — a.txt".
    if (window.applicationName.isEmpty() || window.title.startsWith(window.applicationName))
        return window.title;
    return window.applicationName + QStringLiteral(" — ") + window.title;
}

} // namespace

void TargetComboBox::addTarget(const QString &label, const CaptureTarget &target)
{
    addItem(label, targetToString(target));
    // Without a monitor name both roles stay unset, and currentTarget reads back an empty name and
    // a null rectangle.
    if (target.kind != CaptureKind::Window && !target.monitor.isEmpty()) {
        setItemData(count() - 1, target.monitor, kMonitorRole);
        setItemData(count() - 1, target.monitorGeometry, kMonitorGeometryRole);
    }
}

CaptureTarget TargetComboBox::currentTarget() const
{
    CaptureTarget target = targetFromString(currentData().toString());
    if (target.kind != CaptureKind::Window) {
        target.monitor = currentData(kMonitorRole).toString();
        target.monitorGeometry = currentData(kMonitorGeometryRole).toRect();
    }
    return target;
}

void TargetComboBox::setCurrentTarget(const CaptureTarget &target)
{
    // The monitor roles are left alone, so the new target must be on the monitor this entry
    // already names.
    setItemData(currentIndex(), targetToString(target));
}

// The entries speak in the main window's translation context.
QList<TargetEntry> targetEntries(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    QList<TargetEntry> entries;
    // Returns before displays() or windows() is called. reload selects these three entries by
    // their fixed positions 0, 1 and 2.
    if (lists.desktopChooses) {
        // The desktop's dialog picks the screen or window, so a stored display number or
        // window title only says which kind to ask for.
        CaptureTarget region;
        region.kind = CaptureKind::Region;
        region.region = current.kind == CaptureKind::Region ? current.region : kDefaultRegion;
        entries = {
            {QCoreApplication::translate("orva::sender::SenderWindow", "화면 공유 창에서 고른 화면"), CaptureTarget{}},
            {QCoreApplication::translate("orva::sender::SenderWindow", "화면 공유 창에서 고른 창"),
             CaptureTarget{CaptureKind::Window, 0, {}, {}, {}, {}}},
            {QCoreApplication::translate("orva::sender::SenderWindow", "영역 지정 (화면 공유 창에서 고른 화면)"),
             region},
        };
        return entries;
    }

    const QList<DisplayInfo> displays = lists.displays();
    QList<MonitorSeen> monitors;
    for (const DisplayInfo &display : displays) {
        // Kept in step with displays, so an index found in one is valid in the other.
        monitors.append(MonitorSeen{display.name, display.geometry});
        entries.append({QCoreApplication::translate("orva::sender::SenderWindow", "디스플레이 %1 (%2×%3)")
                            .arg(display.index + 1)
                            .arg(display.size.width())
                            .arg(display.size.height()),
                        CaptureTarget{CaptureKind::Display, display.index, {}, {}, display.name, display.geometry}});
    }
    for (const WindowInfo &window : lists.windows())
        entries.append({QCoreApplication::translate("orva::sender::SenderWindow", "창: %1")
                            .arg(shownTitle(windowEntryLabel(window))),
                        CaptureTarget{CaptureKind::Window, 0, window.title, {}, {}, {}}});

    const qsizetype monitor = current.kind == CaptureKind::Window ? -1
                                                                  : findTargetMonitor(current, monitors).value_or(-1);
    CaptureTarget region{CaptureKind::Region, current.display, {},
                         kDefaultRegion,      current.monitor, current.monitorGeometry};
    // A chosen region keeps its rectangle and remembered monitor even when that monitor is not
    // found; a chosen display that is found lends its present name and geometry to a default
    // region.
    if (current.kind == CaptureKind::Region)
        region.region = current.region;
    else if (monitor >= 0)
        region = CaptureTarget{CaptureKind::Region, current.display,           {},
                               kDefaultRegion,      displays.at(monitor).name, displays.at(monitor).geometry};
    entries.append({QCoreApplication::translate("orva::sender::SenderWindow", "영역 지정 (디스플레이 %1)")
                        .arg(current.display + 1),
                    region});
    return entries;
}

void TargetComboBox::reload(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    // clear and setCurrentIndex would otherwise announce passing selections as if the user had
    // made them. The blocker holds until whichever return is taken.
    const QSignalBlocker quiet(this);
    clear();
    const QList<TargetEntry> entries = targetEntries(lists, current);
    QList<MonitorSeen> monitors;
    for (const TargetEntry &entry : entries) {
        addTarget(entry.label, entry.target);
        // Displays lead the entries, so the second display is index 1 both here and in the box,
        // and a match can be used directly as the index to select.
        if (!lists.desktopChooses && entry.target.kind == CaptureKind::Display)
            monitors.append(MonitorSeen{entry.target.monitor, entry.target.monitorGeometry});
    }
    if (lists.desktopChooses) {
        setCurrentIndex(current.kind == CaptureKind::Window ? 1 : current.kind == CaptureKind::Region ? 2 : 0);
        return;
    }

    // The chosen monitor's entry, or -1 when it is not in the list (or a window is chosen).
    const qsizetype monitor = current.kind == CaptureKind::Window ? -1
                                                                  : findTargetMonitor(current, monitors).value_or(-1);
    switch (current.kind) {
    case CaptureKind::Display:
        if (monitor >= 0) {
            setCurrentIndex(int(monitor));
        } else if (!current.monitor.isEmpty()) {
            // Never another monitor in its place: the one chosen stays chosen until it is back,
            // named by its name, since where it stood in the list says nothing once it is gone.
            addTarget(QCoreApplication::translate("orva::sender::SenderWindow", "디스플레이 %1 (연결되어 있지 않음)")
                          .arg(current.monitor),
                      current);
            setCurrentIndex(count() - 1);
        } else {
            // A choice that names no monitor and matches none falls back to the first entry.
            setCurrentIndex(0);
        }
        break;
    case CaptureKind::Region:
        // Nothing has been added after the entries at this point, so the region is still the last
        // one.
        setCurrentIndex(count() - 1);
        break;
    case CaptureKind::Window: {
        // Compares the stored target text, since labels may be shortened. Windows with equal
        // titles have equal targets, and the first one is selected.
        const int found = findData(targetToString(current), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            setCurrentIndex(found);
        } else {
            addTarget(QCoreApplication::translate("orva::sender::SenderWindow", "창: %1 (열려 있지 않음)")
                          .arg(shownTitle(current.window)),
                      current);
            setCurrentIndex(count() - 1);
        }
        break;
    }
    }
}

void TargetComboBox::showPopup()
{
    // Comes before the base call so that a directly connected slot can refill the list before it
    // is shown.
    emit aboutToShowList();
    QComboBox::showPopup();
}

} // namespace orva::sender
