/*
 * Turns a status record into the window's texts: a short badge, one status line and a hint beneath
 * it. The functions work from their arguments alone, and in each the first condition that holds
 * decides the text, so the order of the checks is the order of importance.
 */
#include "sender/ui/StatusTexts.h"

namespace orva::sender {

// SenderWindow::refreshStatus picks the badge's colour by the same order of checks; change both
// together.
QString StatusTexts::badge(const SenderStatus &status)
{
    if (!status.sending)
        return tr("멈춤");
    // Before the tally: a still on air is what the user must see first.
    if (status.stillPicture)
        return tr("정지 화면");
    return status.onProgram ? tr("방송 중") : tr("보내는 중");
}

QString StatusTexts::still(const SenderStatus &status, const CaptureTarget &target)
{
    switch (status.stillCause) {
    // The monitor's name is used when there is one. Otherwise the display index, which counts from
    // 0, is shown counting from 1: display 0 reads as "1".
    case StillCause::MonitorRemoved:
        return tr("정지 화면을 보내는 중: 보내던 디스플레이 %1의 연결이 끊겼습니다. 다시 연결되면 이어서 보냅니다.")
            .arg(target.monitor.isEmpty() ? QString::number(target.display + 1) : target.monitor);
    case StillCause::WindowClosed:
        return tr("정지 화면을 보내는 중: 보내던 창 '%1'이(가) 닫혔습니다. 같은 제목의 창이 열리면 이어서 "
                  "보냅니다.")
            .arg(target.window);
    // Has no text of its own: it leaves the switch for the general sentence below, which quotes
    // the note.
    case StillCause::SourceLost:
        break;
    }
    return tr("정지 화면을 보내는 중: 화면을 가져올 수 없습니다: %1").arg(status.note);
}

// Problems win even while sending, so the rates stay out of sight until the failure and the
// settings problem are both empty. The settings problem is shown as it comes, without a prefix.
QString StatusTexts::line(const SenderStatus &status, const QString &sendingName, const Problems &problems,
                          const CaptureTarget &target)
{
    if (!problems.failure.isEmpty())
        return tr("시작할 수 없습니다: %1").arg(problems.failure);
    if (!problems.settingsProblem.isEmpty())
        return problems.settingsProblem;
    if (!status.sending)
        return tr("'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.");
    if (status.stillPicture)
        return still(status, target);
    if (!status.note.isEmpty())
        return tr("화면을 가져오는 데 문제가 있습니다: %1").arg(status.note);
    // Rates are rounded to whole numbers: 59.94 fps and 7.4 Mbps read as "60 fps" and "7 Mbps".
    if (status.receivers > 0) {
        // One arg call: a "%2" in the stream name stays as it is.
        QString text = tr("보내는 중: %1 · 받는 곳 %2 · %3×%4 · %5 fps · %6 Mbps")
                           .arg(sendingName, QString::number(status.receivers),
                                QString::number(status.frameSize.width()), QString::number(status.frameSize.height()),
                                QString::number(status.fps, 'f', 0), QString::number(status.mbps, 'f', 0));
        // On program wins over preview when both are set; with neither, nothing is added.
        if (status.onProgram)
            text += QStringLiteral(" · ") + tr("ORVA에서 방송 중");
        else if (status.onPreview)
            text += QStringLiteral(" · ") + tr("ORVA 미리보기에 있음");
        if (!status.soundNote.isEmpty())
            text += QStringLiteral(" · ") + tr("소리 없음");
        return text;
    }
    // No receiver yet: whatever keeps receivers from finding the source comes first.
    if (status.announcement == Announcement::NoDaemon)
        return tr("보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS 서비스(avahi-daemon)가 "
                  "실행 중이 아닙니다")
            .arg(sendingName);
    if (status.announcement == Announcement::Failed)
        return tr("보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: %2").arg(sendingName, status.announcementText);
    // The reason stands in the line itself here, because without receivers the hint is taken up by
    // advice on the network.
    if (!status.soundNote.isEmpty())
        return tr("보내는 중: %1 · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: %2")
            .arg(sendingName, status.soundNote);
    return tr("보내는 중: %1 · 받는 ORVA를 기다리는 중").arg(sendingName);
}

// An empty result makes the window hide the hint label. The announcement is checked before the
// receivers: with 2 receivers and no daemon the line shows the rates, while the hint still tells
// why other ORVAs do not list this source.
QString StatusTexts::hint(const SenderStatus &status)
{
    if (!status.sending)
        return {};
    if (status.announcement == Announcement::NoDaemon)
        return tr("avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 네트워크의 ORVA 목록에 "
                  "나타납니다.");
    if (status.announcement == Announcement::Failed)
        return tr("알리지 못하는 동안에는 ORVA 목록에 나오지 않습니다. avahi-daemon이 실행 중인지, 시스템 로그에 "
                  "오류가 있는지 확인하세요.");
    if (status.receivers == 0)
        return tr("ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, "
                  "방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.");
    // With receivers the status line has room for "no sound" only: why goes beneath it.
    return status.soundNote;
}

} // namespace orva::sender
