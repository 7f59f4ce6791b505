#include "sender/core/SenderSettings.h"

#include "sender/core/SettingsStore.h"
#include "vamu/omt/OmtHostName.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <limits>

namespace orva::sender {

namespace {

// Shortest side, in pixels, of a region that targetFromString accepts.
constexpr int kMinRegionSide = 16;

int toIntOrZero(const QString &text)
{
    // A number too large for an int gives 0 as well.
    return text.toInt(nullptr, 10); // text that is no number gives 0
}

QString pieceAt(const QStringList &pieces, qsizetype index)
{
    // A missing piece reads as empty text, which toIntOrZero turns into 0. So "region:1" yields a
    // width of 0 and is not taken as a region.
    return index < pieces.size() ? pieces.at(index) : QString();
}

// "x,y,width,height"; null unless all four are numbers and the size is not empty.
QRect geometryFromText(const QString &text)
{
    const QStringList numbers = text.split(QLatin1Char(','));
    if (numbers.size() != 4)
        return {};
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = numbers.at(i).toInt(&ok, 10);
        if (!ok)
            return {};
    }
    if (values[2] <= 0 || values[3] <= 0)
        return {};
    return QRect(values[0], values[1], values[2], values[3]);
}

QString geometryToText(const QRect &geometry)
{
    if (geometry.isNull())
        return {};
    return QStringLiteral("%1,%2,%3,%4")
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height());
}

} // namespace

SenderSettings loadSenderSettings(const QSettings &store)
{
    SenderSettings s;
    s.target = targetFromString(store.value(QStringLiteral("target"), QStringLiteral("display:0")).toString());
    // Beside the text form, which older versions read as it always was.
    if (s.target.kind != CaptureKind::Window) {
        s.target.monitor = store.value(QStringLiteral("targetMonitor")).toString();
        if (!s.target.monitor.isEmpty())
            s.target.monitorGeometry = geometryFromText(
                store.value(QStringLiteral("targetMonitorGeometry")).toString());
    }
    s.name = cleanSourceName(store.value(QStringLiteral("name")).toString());
    s.fps = store.value(QStringLiteral("fps"), 30).toInt() >= 60 ? 60 : 30;
    s.fullHd = store.value(QStringLiteral("fullHd"), true).toBool();
    s.audio = store.value(QStringLiteral("audio"), false).toBool();
    s.autostart = store.value(QStringLiteral("autostart"), false).toBool();
    s.resume = store.value(QStringLiteral("resume"), false).toBool();
    s.orvaOnly = store.value(QStringLiteral("orvaOnly")).toString().trimmed();
    s.language = store.value(QStringLiteral("language")).toString();
    return s;
}

void saveSenderSettings(const SenderSettings &s, QSettings &store)
{
    store.setValue(QStringLiteral("target"), targetToString(s.target));
    store.setValue(QStringLiteral("name"), s.name);
    store.setValue(QStringLiteral("fps"), s.fps);
    store.setValue(QStringLiteral("fullHd"), s.fullHd);
    store.setValue(QStringLiteral("audio"), s.audio);
    store.setValue(QStringLiteral("autostart"), s.autostart);
    store.setValue(QStringLiteral("resume"), s.resume);
    store.setValue(QStringLiteral("orvaOnly"), s.orvaOnly);
    store.setValue(QStringLiteral("language"), s.language);
    const bool hasMonitor = s.target.kind != CaptureKind::Window && !s.target.monitor.isEmpty();
    store.setValue(QStringLiteral("targetMonitor"), hasMonitor ? s.target.monitor : QString());
    store.setValue(QStringLiteral("targetMonitorGeometry"),
                   hasMonitor ? geometryToText(s.target.monitorGeometry) : QString());
}

QString settingsStoreProblem(const QSettings &store, SettingsAccess access)
{
    if (const auto *checked = qobject_cast<const SettingsStore *>(&store); checked && !checked->refusal().isEmpty())
        return checked->refusal();
    const char *what = access == SettingsAccess::Read ? "read from" : "saved to";
    switch (store.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        // Both texts go in with one call, so a file name that contains "%1" is not filled in by
        // mistake.
        return QStringLiteral("Settings could not be %1 %2 (no access)").arg(QLatin1String(what), store.fileName());
    case QSettings::FormatError:
        return QStringLiteral("Settings could not be %1 %2 (not a settings file)")
            .arg(QLatin1String(what), store.fileName());
    }
    return {};
}

QString logSettingsStoreProblem(const QSettings &store, SettingsAccess access)
{
    const QString problem = settingsStoreProblem(store, access);
    if (!problem.isEmpty())
        qWarning("ORVA Riradi Dezuro: %s", qUtf8Printable(problem));
    return problem;
}

QString cleanSourceName(const QString &stored)
{
    QString name;
    // Stops once more than can be kept has been gathered, so a name of megabytes costs no
    // more than a short one.
    for (const QChar c : QStringView(stored).trimmed()) {
        // Drops tabs and line breaks inside the name too.
        if (c.category() == QChar::Other_Control)
            continue;
        name.append(c);
        // Stops at 64 characters, one over the limit, which is how the check below knows that the
        // name has to be cut.
        if (name.size() > kMaxSourceNameLength)
            break;
    }
    // Dropping a control character at either end can expose a space that the first trim could not
    // reach.
    name = name.trimmed();
    if (name.size() > kMaxSourceNameLength) {
        qsizetype cut = kMaxSourceNameLength;
        // Lengths count UTF-16 units. If a pair sits at positions 62 and 63, the cut moves from 63
        // to 62 and the whole character goes.
        if (name.at(cut - 1).isHighSurrogate())
            --cut; // never half a character
        name = name.left(cut).trimmed();
    }
    return name;
}

// Writes only the fields that belong to the kind, so a window target loses its display number. A
// region of 640 by 480 at 100, 50 on display 1 becomes "region:1:100,50,640,480".
QString targetToString(const CaptureTarget &target)
{
    switch (target.kind) {
    case CaptureKind::Window:
        return QStringLiteral("window:") + target.window;
    case CaptureKind::Region:
        return QStringLiteral("region:%1:%2,%3,%4,%5")
            .arg(target.display)
            .arg(target.region.x())
            .arg(target.region.y())
            .arg(target.region.width())
            .arg(target.region.height());
    case CaptureKind::Display:
        break;
    }
    return QStringLiteral("display:%1").arg(target.display);
}

// Never fails: text with an unknown prefix gives a default CaptureTarget, and a negative display
// number becomes 0.
CaptureTarget targetFromString(const QString &text)
{
    CaptureTarget target;
    if (text.startsWith(QLatin1String("window:"))) {
        target.kind = CaptureKind::Window;
        // Takes everything after the prefix, so colons within the window's text survive.
        target.window = text.mid(7);
    } else if (text.startsWith(QLatin1String("region:"))) {
        const QStringList pieces = text.mid(7).split(QLatin1Char(':'));
        const QStringList numbers = pieceAt(pieces, 1).split(QLatin1Char(','));
        const int x = toIntOrZero(pieceAt(numbers, 0));
        const int y = toIntOrZero(pieceAt(numbers, 1));
        const int width = toIntOrZero(pieceAt(numbers, 2));
        const int height = toIntOrZero(pieceAt(numbers, 3));
        target.display = std::max(0, toIntOrZero(pieceAt(pieces, 0)));
        // A rectangle whose far edge lies beyond the integer range cannot be held.
        const bool edgesFit = qint64(x) + width - 1 <= std::numeric_limits<int>::max()
                              && qint64(y) + height - 1 <= std::numeric_limits<int>::max();
        // A rectangle that is refused leaves the kind at its default but keeps the display number
        // read above. For example, x 2147483640 with width 16 would end at 2147483655, beyond the
        // largest int of 2147483647.
        if (width >= kMinRegionSide && height >= kMinRegionSide && edgesFit) {
            target.kind = CaptureKind::Region;
            target.region = QRect(x, y, width, height);
        }
    } else if (text.startsWith(QLatin1String("display:"))) {
        target.display = std::max(0, toIntOrZero(text.mid(8)));
    }
    return target;
}

// Displays count from 0 inside the program and from 1 in the name: host "desk" with display 0
// gives "desk - 화면 1" when untranslated. The sum is made in 64 bits so that the largest int cannot
// overflow.
QString defaultSourceName(const SenderSettings &settings)
{
    // Both at once, so a host name holding "%2" stays as it is.
    return QCoreApplication::translate("orva::sender::SenderSettings", "%1 - 화면 %2")
        .arg(shortHostName(), QString::number(qint64(settings.target.display) + 1));
}

QString effectiveSourceName(const SenderSettings &settings)
{
    // The default is worked out on each call and not stored, so an unnamed source follows a change
    // of display or host name.
    return settings.name.isEmpty() ? defaultSourceName(settings) : settings.name;
}

QString shortHostName()
{
    return vamu::omt::shortHostName();
}

} // namespace orva::sender
