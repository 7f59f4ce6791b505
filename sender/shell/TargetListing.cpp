#include "sender/shell/TargetListing.h"

#include "sender/core/SenderSettings.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>

namespace orva::sender {

namespace {

QString kindName(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Window:
        return QStringLiteral("window");
    case CaptureKind::Region:
        return QStringLiteral("region");
    case CaptureKind::Display:
        break;
    }
    return QStringLiteral("display");
}

QJsonObject rectObject(const QRect &rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

// The display's place on the desktop in device pixels, as the capture cuts it out.
QRect displayGeometry(const DisplayInfo &display)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (display.index < 0 || display.index >= screens.size())
        return QRect(QPoint(0, 0), display.size);
    const QScreen *screen = screens.at(display.index);
    return QRect((QPointF(screen->geometry().topLeft()) * screen->devicePixelRatio()).toPoint(), display.size);
}

} // namespace

QString targetListText(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    QString text;
    for (const TargetEntry &entry : targetEntries(lists, current)) {
        // A title with a line break would start a line of its own.
        QString label = entry.label;
        label.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        QString target = entry.target;
        target.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        text += target + QLatin1Char('\t') + label + QLatin1Char('\n');
    }
    return text;
}

QJsonArray targetListJson(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    const QList<DisplayInfo> displays = lists.desktopChooses ? QList<DisplayInfo>() : lists.displays();
    const auto displayOf = [&displays](int index) -> const DisplayInfo * {
        for (const DisplayInfo &display : displays)
            if (display.index == index)
                return &display;
        return nullptr;
    };
    QJsonArray array;
    for (const TargetEntry &entry : targetEntries(lists, current)) {
        const CaptureTarget target = targetFromString(entry.target);
        QJsonObject object{
            {QStringLiteral("target"), entry.target},
            {QStringLiteral("label"), entry.label},
            {QStringLiteral("kind"), kindName(target.kind)},
            {QStringLiteral("index"), target.kind == CaptureKind::Window ? QJsonValue() : QJsonValue(target.display)},
            {QStringLiteral("title"), target.kind == CaptureKind::Window ? QJsonValue(target.window) : QJsonValue()},
        };
        const DisplayInfo *display = target.kind == CaptureKind::Window ? nullptr : displayOf(target.display);
        object.insert(QStringLiteral("monitor"), display ? QJsonValue(display->name) : QJsonValue());
        if (target.kind == CaptureKind::Region)
            object.insert(QStringLiteral("geometry"), rectObject(target.region));
        else
            object.insert(QStringLiteral("geometry"),
                          display ? QJsonValue(rectObject(displayGeometry(*display))) : QJsonValue());
        array.append(object);
    }
    return array;
}

} // namespace orva::sender
