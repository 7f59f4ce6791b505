#include "sender/ui/TargetComboBox.h"

#include "sender/core/SenderSettings.h"

#include <QCoreApplication>
#include <QSignalBlocker>

namespace orva::sender {

namespace {

constexpr int kShownTitleLength = 60;

// The first characters of a title for a list entry, never ending in half a surrogate pair.
QString shownTitle(const QString &title)
{
    if (title.size() <= kShownTitleLength)
        return title;
    int length = kShownTitleLength;
    if (title.at(length - 1).isHighSurrogate())
        --length;
    return title.left(length);
}

QString windowEntryLabel(const WindowInfo &window)
{
    if (window.applicationName.isEmpty() || window.title.startsWith(window.applicationName))
        return window.title;
    return window.applicationName + QStringLiteral(" — ") + window.title;
}

} // namespace

// The entries speak in the main window's translation context.
QList<TargetEntry> targetEntries(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    QList<TargetEntry> entries;
    const auto add = [&entries](const QString &label, const CaptureTarget &target) {
        entries.append(TargetEntry{label, targetToString(target)});
    };
    if (lists.desktopChooses) {
        // The desktop's dialog picks the screen or window, so a stored display number or
        // window title only says which kind to ask for.
        add(QCoreApplication::translate("orva::sender::SenderWindow", "화면 공유 창에서 고른 화면"),
            {CaptureKind::Display, 0, {}, {}});
        add(QCoreApplication::translate("orva::sender::SenderWindow", "화면 공유 창에서 고른 창"),
            {CaptureKind::Window, 0, {}, {}});
        add(QCoreApplication::translate("orva::sender::SenderWindow", "영역 지정 (화면 공유 창에서 고른 화면)"),
            {CaptureKind::Region, 0, {}, current.kind == CaptureKind::Region ? current.region : kDefaultRegion});
        return entries;
    }
    for (const DisplayInfo &display : lists.displays())
        add(QCoreApplication::translate("orva::sender::SenderWindow", "디스플레이 %1 (%2×%3)")
                .arg(display.index + 1)
                .arg(display.size.width())
                .arg(display.size.height()),
            {CaptureKind::Display, display.index, {}, {}});
    for (const WindowInfo &window : lists.windows())
        add(QCoreApplication::translate("orva::sender::SenderWindow", "창: %1")
                .arg(shownTitle(windowEntryLabel(window))),
            {CaptureKind::Window, 0, window.title, {}});
    CaptureTarget region{CaptureKind::Region, current.display, {}, kDefaultRegion};
    if (current.kind == CaptureKind::Region)
        region.region = current.region;
    add(QCoreApplication::translate("orva::sender::SenderWindow", "영역 지정 (디스플레이 %1)").arg(current.display + 1),
        region);
    return entries;
}

void TargetComboBox::reload(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    const QSignalBlocker quiet(this);
    clear();
    for (const TargetEntry &entry : targetEntries(lists, current))
        addItem(entry.label, entry.target);
    if (lists.desktopChooses) {
        setCurrentIndex(current.kind == CaptureKind::Window ? 1 : current.kind == CaptureKind::Region ? 2 : 0);
        return;
    }

    const int found = findData(targetToString(current), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        setCurrentIndex(found);
    } else if (current.kind == CaptureKind::Region) {
        setCurrentIndex(count() - 1);
    } else if (current.kind == CaptureKind::Window) {
        addItem(QCoreApplication::translate("orva::sender::SenderWindow", "창: %1 (열려 있지 않음)")
                    .arg(shownTitle(current.window)),
                targetToString(current));
        setCurrentIndex(count() - 1);
    } else {
        setCurrentIndex(0);
    }
}

void TargetComboBox::showPopup()
{
    emit aboutToShowList();
    QComboBox::showPopup();
}

} // namespace orva::sender
