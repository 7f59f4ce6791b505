/*
 * Builds the JSON description of the running sender from the core's status and settings, the
 * account link and the problems handed in by the caller. Enumerators become fixed words through
 * the helpers, and the several possible complaints are reduced to one text. Nothing is kept
 * between calls. The link may be null, and most values that do not apply at the moment are written
 * as JSON null, so their keys stay present for a reader.
 */
#include "sender/shell/StatusReport.h"

#include "sender/core/SenderCore.h"
#include "sender/core/SenderSettings.h"
#include "sender/link/OrvaLink.h"

#include <QJsonValue>

namespace orva::sender {

namespace {

QString linkStateName(const OrvaLink *link)
{
    // A run without the account link is told apart from one that has a link but no pairing, which
    // reads "unpaired".
    if (!link)
        return QStringLiteral("off");
    switch (link->state()) {
    case OrvaLink::Unpaired:
        return QStringLiteral("unpaired");
    case OrvaLink::Pairing:
        return QStringLiteral("pairing");
    case OrvaLink::Connecting:
        return QStringLiteral("connecting");
    case OrvaLink::Online:
        return QStringLiteral("online");
    case OrvaLink::Offline:
        return QStringLiteral("offline");
    case OrvaLink::Revoked:
        return QStringLiteral("revoked");
    }
    return QStringLiteral("unknown");
}

QString announcementName(Announcement announcement)
{
    switch (announcement) {
    case Announcement::Off:
        return QStringLiteral("off");
    case Announcement::Pending:
        return QStringLiteral("pending");
    case Announcement::Announced:
        return QStringLiteral("announced");
    case Announcement::NoDaemon:
        return QStringLiteral("no-daemon");
    case Announcement::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler that
    // checks switches can point out a new one that has no word yet.
    return QStringLiteral("unknown");
}

// The first thing that keeps the source from being seen, in the order the window's status
// line puts them.
QString currentProblem(const SenderStatus &status, const OrvaLink *link, const StatusTexts::Problems &problems)
{
    // The first match wins and hides the rest: with a settings problem and a failed announcement,
    // only the settings problem is reported.
    if (!problems.failure.isEmpty())
        return problems.failure;
    if (!problems.settingsProblem.isEmpty())
        return problems.settingsProblem;
    // This note and the sound note below count only while sending; when stopped, the search moves
    // on past them.
    if (status.sending && !status.note.isEmpty())
        return status.note;
    if (status.announcement == Announcement::NoDaemon || status.announcement == Announcement::Failed)
        return status.announcementText;
    if (status.sending && !status.soundNote.isEmpty())
        return status.soundNote;
    // The link's error comes last, and without a link the result is an empty string, not null.
    return link ? link->lastError() : QString();
}

} // namespace

QJsonObject statusObject(const SenderCore &core, const OrvaLink *link, const StatusTexts::Problems &problems)
{
    // One copy serves the whole object, so the fields taken from it and the problem text describe
    // the same moment.
    const SenderStatus status = core.status();
    const SenderSettings settings = core.settings();
    // Stays empty without a valid frame size, which the "size" entry below turns into null instead
    // of an object with meaningless numbers.
    QJsonObject size;
    if (status.frameSize.isValid())
        size = {{QStringLiteral("width"), status.frameSize.width()},
                {QStringLiteral("height"), status.frameSize.height()}};
    return {
        {QStringLiteral("sending"), status.sending},
        {QStringLiteral("target"), targetToString(settings.target)},
        {QStringLiteral("monitor"), settings.target.kind == CaptureKind::Window || settings.target.monitor.isEmpty()
                                        ? QJsonValue()
                                        : QJsonValue(settings.target.monitor)},
        {QStringLiteral("name"), effectiveSourceName(settings)},
        // How receivers list it: with the host name, and another one when the name was taken.
        {QStringLiteral("omtName"), status.sending ? QJsonValue(core.omtName()) : QJsonValue()},
        {QStringLiteral("port"), status.sending ? QJsonValue(core.omtPort()) : QJsonValue()},
        {QStringLiteral("size"), size.isEmpty() ? QJsonValue() : QJsonValue(size)},
        {QStringLiteral("fps"), qRound(status.fps * 10.0) / 10.0},
        {QStringLiteral("chosenFps"), settings.fps},
        {QStringLiteral("receivers"), status.receivers},
        {QStringLiteral("tally"),
         QJsonObject{{QStringLiteral("program"), status.onProgram}, {QStringLiteral("preview"), status.onPreview}}},
        {QStringLiteral("link"), linkStateName(link)},
        {QStringLiteral("account"), link && link->isPaired() ? QJsonValue(link->accountLabel()) : QJsonValue()},
        {QStringLiteral("dnssd"), announcementName(status.announcement)},
        {QStringLiteral("dnssdText"), status.announcementText},
        {QStringLiteral("problem"), currentProblem(status, link, problems)},
    };
}

} // namespace orva::sender
