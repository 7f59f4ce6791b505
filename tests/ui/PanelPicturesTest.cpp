/*
 * Takes the sender window through idle, sending, pairing and online, once per language, and saves
 * a picture of each state. The states are real ones: a pushed frame and two local receivers for
 * sending, and answers of the fixture's pairing service for the rest. The order matters, since
 * each step starts from the state the last one left. The assertions between the pictures make sure
 * that the window has reached the state a picture is named after.
 */
#include "WindowOnLink.h"

#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"
#include "tests/sender/ScriptedCapture.h"
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"

#include <QApplication>
#include <QDir>
#include <QTcpSocket>
#include <QTest>

#include <deque>

using namespace orva::sender;

namespace {

// Pictures of the window in the states a user meets, for people to look at.
class PanelPicturesTest : public WindowOnLink, public testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        WindowOnLink::SetUp();
        // Language and theme are set before the test calls openWindow(), so the window is built
        // with both already in place.
        installLanguage(QString::fromLatin1(GetParam()));
        applyTheme(*qApp);
    }

    void TearDown() override
    {
        // The client sockets are closed before the base fixture takes down what they are connected
        // to.
        receivers.clear();
        WindowOnLink::TearDown();
        installLanguage(QStringLiteral("ko"));
    }

    void save(const char *state)
    {
        window->fitToContents();
        // Runs the event loop for a moment, so that the new size and pending repaints are done
        // before the grab. The file name joins language and state, such as panel-ko-idle.png.
        QTest::qWait(100);
        const QString folder = QStringLiteral(ORVA_TEST_OUTPUT_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder
                             + QStringLiteral("/panel-%1-%2.png").arg(QLatin1String(GetParam()), QLatin1String(state));
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
    }

    void addReceiver(bool onProgram)
    {
        QTcpSocket &socket = receivers.emplace_back();
        socket.connectToHost(QHostAddress::LocalHost, core->omtPort());
        ASSERT_TRUE(socket.waitForConnected(3000));
        // The subscription makes this a video receiver. The tally goes out only for a receiver on
        // program, so one call of each kind gives two receivers and an on-program state.
        socket.write(vamu::omt::buildMetadataFrame(QString::fromLatin1(vamu::omt::kSubscribeVideoText), 0));
        if (onProgram)
            socket.write(vamu::omt::buildMetadataFrame(vamu::omt::tallyText({false, true}), 0));
        socket.flush();
    }

    // A deque because sockets can be neither copied nor moved: growing at the end leaves the
    // existing ones in place, so the reference taken in addReceiver() stays valid.
    std::deque<QTcpSocket> receivers;
};

} // namespace

TEST_P(PanelPicturesTest, IdleSendingPairingAndOnline)
{
    openWindow();
    QApplication::setActiveWindow(window.get());
    save("idle");

    window->sendButton()->click();
    ASSERT_TRUE(core->isSending());
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    capture->push(picture);
    addReceiver(true);
    addReceiver(false);
    ASSERT_TRUE(waitUntil([&] { return core->status().receivers == 2 && core->status().onProgram; }));
    QTest::qWait(1200); // a status update with the rates
    save("sending");
    window->sendButton()->click();
    receivers.clear();

    // The service is told to leave one pairing request hanging. That holds the window in the
    // pairing state long enough for its picture, and the attempt then falls back to unpaired
    // before the next one.
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("reply pair once hang")).startsWith(QLatin1String("ok")));
    pin->setFocus();
    QTest::keyClicks(pin, QStringLiteral("H4TR-W9CN"));
    QTest::keyClick(pin, Qt::Key_Return);
    // Checked without waiting: pressing Return has to start pairing at once.
    ASSERT_EQ(link->state(), OrvaLink::Pairing);
    save("pairing");
    ASSERT_TRUE(waitForState(OrvaLink::Unpaired));

    pin->clear();
    // This PIN is issued by the service itself, unlike the made-up one above, so the second
    // attempt can go through to online.
    QTest::keyClicks(pin, service.issuePin(QStringLiteral("Studio Kim")));
    QTest::keyClick(pin, Qt::Key_Return);
    ASSERT_TRUE(waitForState(OrvaLink::Online));
    save("online");
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelPicturesTest, testing::Values("ko", "en"),
                         [](const testing::TestParamInfo<const char *> &language) {
                             // Names the runs ko and en instead of 0 and 1. Such names may hold
                             // only letters, digits and underscores, so a language code with a
                             // hyphen would need converting here.
                             return std::string(language.param);
                         });
