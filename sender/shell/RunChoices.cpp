#include "sender/shell/RunChoices.h"

#include "sender/shell/CommandLine.h"
#include "sender/ui/SenderWindow.h"

#include <QCommandLineParser>

#include <algorithm>

namespace orva::sender {

namespace {

constexpr int kMinRegionSide = 16;

QString optionValue(const QCommandLineParser &parser, const char *name)
{
    return parser.value(QLatin1String(name));
}

bool isSet(const QCommandLineParser &parser, const char *name)
{
    return parser.isSet(QLatin1String(name));
}

bool regionFitsTheFields(const QRect &region)
{
    const auto inField = [](int value) { return value >= 0 && value <= kMaxRegionCoordinate; };
    return inField(region.x()) && inField(region.y()) && inField(region.width()) && inField(region.height())
           && region.width() >= kMinRegionSide && region.height() >= kMinRegionSide;
}

// The target the text names, when the window offers it. The text must be the target's own
// form: the tolerant parser would turn a typing mistake into display 1 without a word.
std::optional<CaptureTarget> checkedTarget(const QString &text, const CaptureTargetLists &lists, QString *error)
{
    const CaptureTarget target = targetFromString(text);
    if (targetToString(target) != text || (target.kind == CaptureKind::Region && !regionFitsTheFields(target.region))) {
        *error = invalidOptionValueText(option::kTarget, text);
        return std::nullopt;
    }
    // A region is offered on every display the list has, and remembers that display's monitor.
    const QString sought = target.kind == CaptureKind::Region
                               ? targetToString(CaptureTarget{CaptureKind::Display, target.display, {}, {}, {}, {}})
                               : text;
    for (const TargetEntry &entry : targetEntries(lists, target)) {
        if (targetToString(entry.target) != sought)
            continue;
        CaptureTarget chosen = entry.target;
        if (target.kind == CaptureKind::Region) {
            chosen.kind = CaptureKind::Region;
            chosen.region = target.region;
        }
        return chosen;
    }
    if (target.kind == CaptureKind::Window)
        *error = QStringLiteral("window not found: %1").arg(target.window);
    else
        *error = QStringLiteral("display %1 not found").arg(target.display + 1);
    return std::nullopt;
}

std::optional<QString> checkedName(const QString &typed, QString *error)
{
    const QString name = typed.trimmed();
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control || name.size() > kMaxNameLength) {
        *error = invalidOptionValueText(option::kName, typed)
                 + QStringLiteral(" (at most %1 characters, no control characters)").arg(kMaxNameLength);
        return std::nullopt;
    }
    return name;
}

} // namespace

bool RunChoices::any() const
{
    return target || name || fps || audio || fullHd;
}

SenderSettings RunChoices::appliedTo(SenderSettings settings) const
{
    if (target)
        settings.target = *target;
    if (name)
        settings.name = *name;
    if (fps)
        settings.fps = *fps;
    if (audio)
        settings.audio = *audio;
    if (fullHd)
        settings.fullHd = *fullHd;
    return settings;
}

SenderSettings RunChoices::storedForm(SenderSettings current, const SenderSettings &stored) const
{
    // A field the user changed in the window since is the user's own choice and is kept.
    if (target && targetToString(current.target) == targetToString(*target)
        && current.target.monitor == target->monitor)
        current.target = stored.target;
    if (name && current.name == *name)
        current.name = stored.name;
    if (fps && current.fps == *fps)
        current.fps = stored.fps;
    if (audio && current.audio == *audio)
        current.audio = stored.audio;
    if (fullHd && current.fullHd == *fullHd)
        current.fullHd = stored.fullHd;
    return current;
}

std::optional<RunChoices> runChoicesFromOptions(const QCommandLineParser &parser, const CaptureTargetLists &lists,
                                                QString *error)
{
    RunChoices choices;
    if (isSet(parser, option::kSound) && isSet(parser, option::kNoSound)) {
        *error = QStringLiteral("--sound and --no-sound cannot be given together");
        return std::nullopt;
    }
    if (isSet(parser, option::kSound) || isSet(parser, option::kNoSound))
        choices.audio = isSet(parser, option::kSound);
    if (isSet(parser, option::kFps)) {
        const QString value = optionValue(parser, option::kFps);
        if (value != QLatin1String("30") && value != QLatin1String("60")) {
            *error = invalidOptionValueText(option::kFps, value) + QStringLiteral(" (30 or 60)");
            return std::nullopt;
        }
        choices.fps = value.toInt();
    }
    if (isSet(parser, option::kResolution)) {
        const QString value = optionValue(parser, option::kResolution);
        if (value != QLatin1String("native") && value != QLatin1String("1080p")) {
            *error = invalidOptionValueText(option::kResolution, value) + QStringLiteral(" (native or 1080p)");
            return std::nullopt;
        }
        choices.fullHd = value == QLatin1String("1080p");
    }
    if (isSet(parser, option::kName)) {
        choices.name = checkedName(optionValue(parser, option::kName), error);
        if (!choices.name)
            return std::nullopt;
    }
    if (isSet(parser, option::kTarget)) {
        choices.target = checkedTarget(optionValue(parser, option::kTarget), lists, error);
        if (!choices.target)
            return std::nullopt;
    }
    return choices;
}

} // namespace orva::sender
