#include "sender/shell/TargetListing.h"

#include "sender/core/SenderSettings.h"

#include <QJsonObject>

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

} // namespace

QString targetListText(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    QString text;
    for (const TargetEntry &entry : targetEntries(lists, current)) {
        // A title with a line break would start a line of its own.
        QString line = targetToString(entry.target) + QLatin1Char('\t') + entry.label;
        line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        text += line + QLatin1Char('\n');
    }
    return text;
}

QJsonArray targetListJson(const CaptureTargetLists &lists, const CaptureTarget &current)
{
    QJsonArray array;
    for (const TargetEntry &entry : targetEntries(lists, current)) {
        const CaptureTarget &target = entry.target;
        const bool window = target.kind == CaptureKind::Window;
        const bool named = !window && !target.monitor.isEmpty();
        QJsonValue geometry;
        if (target.kind == CaptureKind::Region)
            geometry = rectObject(target.region);
        else if (named)
            geometry = rectObject(target.monitorGeometry);
        array.append(QJsonObject{
            {QStringLiteral("target"), targetToString(target)},
            {QStringLiteral("label"), entry.label},
            {QStringLiteral("kind"), kindName(target.kind)},
            {QStringLiteral("index"), window ? QJsonValue() : QJsonValue(target.display)},
            {QStringLiteral("monitor"), named ? QJsonValue(target.monitor) : QJsonValue()},
            {QStringLiteral("geometry"), geometry},
            {QStringLiteral("title"), window ? QJsonValue(target.window) : QJsonValue()},
        });
    }
    return array;
}

} // namespace orva::sender
