#include "tests/common/ConfinedAvahi.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/sender/ScriptedCapture.h"

#include "sender/core/SenderCore.h"
#include "sender/ui/SenderWindow.h"
#include "sender/ui/UiLanguage.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// The window on a core that announces its stream through a private system bus; the test
// starts the mDNS daemon on it only when it wants one.
class SenderWindowAnnouncementTest : public orva::testing::ConfinedAvahiTest
{
protected:
    void SetUp() override
    {
        ConfinedAvahiTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        avahi.stopDaemon(); // the bus stays: clients reach it and find no daemon
        core = std::make_unique<SenderCore>(std::make_unique<ScriptedCapture>());
        core->setNetwork(QHostAddress::LocalHost, 0, 0, true);
        window = std::make_unique<SenderWindow>(core.get(), CaptureTargetLists{[] { return QList<DisplayInfo>(); },
                                                                               [] { return QList<WindowInfo>(); }});
        window->show();
        const QWidget *contents = window->findChild<QScrollArea *>()->widget();
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->parentWidget() != contents)
                continue;
            if (label->objectName() == QLatin1String("status"))
                status = label;
            else if (label->objectName() == QLatin1String("dim"))
                hint = label;
        }
        ASSERT_TRUE(status && hint);
    }

    void TearDown() override
    {
        window.reset();
        core.reset(); // withdraws the announcement while the bus is still there
        ConfinedAvahiTest::TearDown();
        installLanguage(QStringLiteral("ko"));
    }

    std::unique_ptr<SenderCore> core;
    std::unique_ptr<SenderWindow> window;
    QLabel *status = nullptr;
    QLabel *hint = nullptr;
};

} // namespace

// No mDNS daemon: no mixer will ever list the source, and the window says why and what to
// do instead of pointing at the firewall; once a daemon runs, the usual waiting returns.
TEST_F(SenderWindowAnnouncementTest, NoDaemonIsShownWithWhatToDo)
{
    window->sendButton()->click();
    ASSERT_TRUE(core->isSending());
    const QString name = core->sendingName();
    EXPECT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("avahi-daemon")); }, 8000))
        << status->text().toStdString();
    EXPECT_EQ(status->text(), QStringLiteral("보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS "
                                             "서비스(avahi-daemon)가 실행 중이 아닙니다")
                                  .arg(name));
    EXPECT_TRUE(hint->isVisibleTo(window.get()));
    EXPECT_EQ(hint->text(), QStringLiteral("avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 "
                                           "네트워크의 ORVA 목록에 나타납니다."));

    installLanguage(QStringLiteral("en"));
    window->retranslate();
    EXPECT_EQ(status->text(), QStringLiteral("Sending: %1 · cannot be announced to ORVA: the mDNS service "
                                             "(avahi-daemon) is not running on this computer")
                                  .arg(name));
    EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Start avahi-daemon"))) << hint->text().toStdString();
    installLanguage(QStringLiteral("ko"));
    window->retranslate();

    QString error;
    ASSERT_TRUE(avahi.startDaemon(&error)) << error.toStdString();
    EXPECT_TRUE(waitUntil([&] { return core->status().announcement == Announcement::Announced; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return status->text().endsWith(QStringLiteral("받는 ORVA를 기다리는 중")); }))
        << status->text().toStdString();
    EXPECT_TRUE(hint->text().contains(QStringLiteral("방화벽"))) << hint->text().toStdString();
}
