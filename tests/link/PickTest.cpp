/*
 * Pick commands go in through the test service, and the tests check how the link and the core
 * follow them: the pick held in link->remoteSending(), who started the stream in startedByMixer(),
 * the stream itself in core->isSending(), and the "sending" member that comes back in a state
 * report. Holding a pick and having started the stream are separate facts, and the cases turn on
 * that difference. A command's reply can come before its effect, so the tests wait for a condition
 * or a report first.
 */
#include "LinkFixture.h"

#include "tests/sender/ScriptedCapture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace orva::sender;

namespace {

class PickTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        makeLink();
        id = pairAndGoOnline();
        service.skipOutput();
    }
    // The device id fills the command's %1. True means that the service answered "ok", not that
    // the link acted on the command: a start with transport ndi gets "ok" too and starts nothing.
    bool mixer(const QString &command)
    {
        return service.commandAndWait(command.arg(id)).startsWith(QLatin1String("ok"));
    }
    // The next state report's "sending" member (null when none came).
    QJsonValue nextReportedSending()
    {
        const QString line = serviceLine(QStringLiteral("^relay in c\\d+ %1 .*\"t\":\"state\"").arg(id));
        if (line.isEmpty())
            return QJsonValue::Null;
        // A report without the member gives Undefined. That and Null both differ from the empty
        // string in QJsonValue(QString()), so a missing report can't pass for one that says
        // nothing is being sent.
        return messageOf(line).value(QStringLiteral("sending"));
    }

    QString id;
};

} // namespace

TEST_F(PickTest, StartMakesTheCoreSendAndStopEndsIt)
{
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-1")));
    ASSERT_TRUE(waitUntil([&] { return core->isSending(); }));
    EXPECT_TRUE(link->remoteSending());
    EXPECT_TRUE(link->startedByMixer());
    const QString line = serviceLine(QStringLiteral("^relay in c\\d+ %1 .*\"t\":\"state\"").arg(id));
    const QJsonObject state = messageOf(line);
    EXPECT_EQ(state.value(QStringLiteral("sending")).toString(), QStringLiteral("live"));
    const QJsonObject omt = state.value(QStringLiteral("omt")).toObject();
    EXPECT_EQ(omt.value(QStringLiteral("port")).toInt(), core->omtPort());
    EXPECT_NE(core->omtPort(), 0);
    EXPECT_EQ(omt.value(QStringLiteral("name")).toString(), core->sendingName());

    // Another input's stop is not ours.
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 stop input-2")));
    // The predicate never holds, so this waits out the 300 ms and gives a stop that was wrongly
    // taken time to show.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(core->isSending());

    ASSERT_TRUE(mixer(QStringLiteral("pick %1 stop input-1")));
    ASSERT_TRUE(waitUntil([&] { return !core->isSending(); }));
    EXPECT_FALSE(link->remoteSending());
    EXPECT_FALSE(link->startedByMixer());
    EXPECT_EQ(nextReportedSending(), QJsonValue(QString()));

    // Starts this version does not take change nothing.
    logLines.clear();
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-1 window omt")));
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-1 screen ndi")));
    waitUntil([] { return false; }, 400);
    EXPECT_FALSE(core->isSending());
    EXPECT_FALSE(link->remoteSending());
    EXPECT_TRUE(
        logLines.contains(QStringLiteral("ORVA Riradi Dezuro: a start this version does not take (transport ndi)")))
        << logLines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PickTest, AStreamTheUserStartedIsLeftRunning)
{
    ASSERT_TRUE(core->startSending());
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-1")));
    ASSERT_TRUE(waitUntil([&] { return link->remoteSending(); }));
    // The pick is held, but the stream was there first, so it does not count as the mixer's and
    // the stop below gives up the pick without ending it.
    EXPECT_FALSE(link->startedByMixer());
    EXPECT_EQ(capture->starts.size(), 1); // not restarted
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 stop input-1")));
    ASSERT_TRUE(waitUntil([&] { return !link->remoteSending(); }));
    EXPECT_TRUE(core->isSending());
}

TEST_F(PickTest, StoppingAPickedStreamHereIsReportedUntilTheNextStart)
{
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-1")));
    ASSERT_TRUE(waitUntil([&] { return core->isSending(); }));
    EXPECT_EQ(nextReportedSending(), QJsonValue(QStringLiteral("live")));
    core->stopSending(); // the user's send button
    EXPECT_FALSE(link->remoteSending());
    EXPECT_FALSE(link->startedByMixer());
    // "stopped" tells the mixer that the stream was ended here while picked; a stop from the mixer
    // itself reports the empty string.
    EXPECT_EQ(nextReportedSending(), QJsonValue(QStringLiteral("stopped")));

    // The user starts again: no longer "stopped", and no pick.
    ASSERT_TRUE(core->startSending());
    EXPECT_EQ(nextReportedSending(), QJsonValue(QStringLiteral("live")));
    EXPECT_FALSE(link->remoteSending());
}

TEST_F(PickTest, AFailedStartKeepsThePickAndSaysWhy)
{
    capture->failNextStart = QStringLiteral("display 3 not found");
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-1")));
    EXPECT_EQ(nextReportedSending(), QJsonValue(QStringLiteral("nomedia")));
    EXPECT_FALSE(core->isSending());
    EXPECT_FALSE(link->startedByMixer());
    EXPECT_EQ(link->lastError(),
              QStringLiteral("ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: display 3 not found"));
    // The failed start left the pick in place; this stop names no input and still brings the empty
    // string back.
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 stop")));
    EXPECT_EQ(nextReportedSending(), QJsonValue(QString()));

    // A later pick that works clears the failure.
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-2")));
    EXPECT_EQ(nextReportedSending(), QJsonValue(QStringLiteral("live")));
}

TEST_F(PickTest, UnpairingReleasesThePickAndAnUnpairedLinkHearsNone)
{
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start input-1")));
    ASSERT_TRUE(waitUntil([&] { return core->isSending(); }));
    // forget() ends the stream before it returns, as the checks below run without a wait.
    link->forget();
    EXPECT_FALSE(core->isSending()); // the stream the mixer started ends with the pairing
    EXPECT_FALSE(link->remoteSending());

    // The device is gone from the relay: a pick reaches nobody.
    EXPECT_FALSE(mixer(QStringLiteral("pick %1 start input-1")));
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(core->isSending());
    EXPECT_EQ(link->state(), OrvaLink::Unpaired);
}
