#include "ProgramRunner.h"

#include "tests/common/ConfinedAvahi.h"
#include "vamu/omt/OmtHostName.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class ProgramAdvertise : public orva::testing::ConfinedAvahiTest
{
protected:
    // The `=` lines of `avahi-browse -rtp _omt._tcp` that name `text`.
    QStringList resolvedLines(const QString &text) const
    {
        const auto browse = avahi.run({"avahi-browse", "-rtp", "_omt._tcp"}, 15000);
        QStringList lines;
        for (const QString &line : QString::fromUtf8(browse.output).split('\n'))
            if (line.startsWith('=') && line.contains(text))
                lines.append(line);
        return lines;
    }
};

} // namespace

TEST_F(ProgramAdvertise, ProgramAnnouncesItselfWhileSendingAndWithdrawsAtQuit)
{
    ProgramRunner runner;
    {
        QSettings store(runner.settingsFile(), QSettings::IniFormat);
        store.setValue("name", "Stage");
        store.setValue("orvaOnly", "studio");
    }
    QProcess program;
    program.setProcessEnvironment(runner.environment()); // carries the private bus address
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ProgramRunner::programPath(),
                  {"--fake-capture", "--start", "--no-link", "--bind", "127.0.0.1", "--port", "0", "--quit-after", "20"});
    ASSERT_TRUE(program.waitForStarted());

    const QString instance = vamu::omt::shortHostName() + " (Stage)";
    QStringList lines;
    const QDeadlineTimer deadline(15000);
    while (lines.isEmpty() && !deadline.hasExpired()) {
        lines = resolvedLines(instance);
        if (lines.isEmpty())
            QThread::msleep(200);
    }
    ASSERT_EQ(lines.size(), 1) << program.readAll().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"n=%1\"").arg(instance))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("\"orva=STUDIO\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(";127.0.0.1;")) << lines[0].toStdString();

    program.terminate(); // SIGTERM: quit as usual, which stops sending and unregisters
    ASSERT_TRUE(program.waitForFinished(15000));
    const QString log = QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(log.contains("not sending")) << log.toStdString();
    // Goodbye packets leave cached records for about a second.
    const QDeadlineTimer gone(10000);
    while (!resolvedLines(instance).isEmpty() && !gone.hasExpired())
        QThread::msleep(200);
    EXPECT_TRUE(resolvedLines(instance).isEmpty()) << log.toStdString();
}
