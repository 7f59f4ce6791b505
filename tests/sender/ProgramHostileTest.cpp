// The whole program under attack and under the signals a desktop or terminal sends it.

#include "ProgramRunner.h"
#include "RunningProgram.h"

#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace vamu::omt;

namespace {

QStringList sendingArguments(quint16 port)
{
    return {"--fake-capture",      "--start",        "--bind",   "127.0.0.1", "--port",
            QString::number(port), "--no-advertise", "--no-link"};
}

// "Max open files" soft and hard values of a running process.
QStringList openFileLimits(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max open files"))
            return QString::fromLatin1(line.mid(14)).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2);
    }
    return {};
}

} // namespace

TEST(ProgramHostile, QuitsOnTermPromptlyWhileUnderAttack)
{
    ProgramRunner runner;
    {
        // A name of ten megabytes with a line break: must reach neither the log nor the
        // announced name in full.
        QSettings store(runner.settingsFile(), QSettings::IniFormat);
        store.setValue(QStringLiteral("name"),
                       QStringLiteral("Stage\nFAKE LINE") + QString(10 * 1024 * 1024, QLatin1Char('n')));
    }
    const quint16 port = freeLoopbackPort();
    RunningProgram program(runner, sendingArguments(port));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().left(2000).toStdString();

    const QStringList limits = openFileLimits(program.processId());
    ASSERT_EQ(limits.size(), 2);
    EXPECT_EQ(limits.at(0), limits.at(1)) << "the soft open-file limit is raised to the hard one";

    QByteArray quality = QByteArray(kQualitySettingsPrefix) + "\"High\"";
    for (int i = 0; i < 80000; ++i)
        quality += " a" + QByteArray::number(i) + "=\"x\"";
    QByteArray bigHeader(kFrameHeaderSize, '\0');
    bigHeader[0] = char(kFrameVersion);
    bigHeader[1] = char(OmtFrameType::Video);
    qToLittleEndian<qint32>(kMaxFrameDataLength, bigHeader.data() + 12);

    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket->waitForConnected(5000));
        if (i == 0)
            socket->write(buildMetadataFrame(quality, 0));
        else if (i % 2 == 0)
            socket->write(bigHeader + QByteArray(512 * 1024, 'v'));
        socket->flush();
        attackers.push_back(std::move(socket));
    }
    ASSERT_TRUE(program.waitForLog(QStringLiteral("exceeds the limit"))) << program.log().right(2000).toStdString();

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_EQ(program.waitForExit(5000), 0) << program.log().right(2000).toStdString();
    std::cerr << "quit " << clock.elapsed() << " ms after SIGTERM\n";
    EXPECT_LT(clock.elapsed(), 2000); // about 0.1 s when idle; generous for a busy machine

    EXPECT_LT(program.log().size(), 64 * 1024) << "the name is not logged in full";
    EXPECT_FALSE(program.log().contains(QStringLiteral("\nFAKE LINE")));
    EXPECT_TRUE(program.log().contains(QStringLiteral("(StageFAKE LINEnnn"))) << program.log().left(2000).toStdString();
}

TEST(ProgramHostile, HangUpEndsLikeTerminate)
{
    ProgramRunner runner;
    const quint16 port = freeLoopbackPort();
    RunningProgram program(runner, sendingArguments(port));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().toStdString();
    ::kill(pid_t(program.processId()), SIGHUP);
    EXPECT_EQ(program.waitForExit(5000), 0) << program.log().toStdString();

    // Saved on the way out: sending was on, so it resumes at the next launch.
    QSettings store(runner.settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(store.value(QStringLiteral("resume")).toBool());
    EXPECT_EQ(store.value(QStringLiteral("target")).toString(), QStringLiteral("display:0"));
}

TEST(ProgramHostile, UnusableSettingsFileIsReported)
{
    ProgramRunner runner;
    // A folder where the settings file belongs: cannot be read, cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(runner.settingsFile()));
    const auto result = runner.run({"--quit-after", "0.2", "--no-link"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Settings could not be read from ") + runner.settingsFile()))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Settings could not be saved to ") + runner.settingsFile()))
        << result.err.toStdString();
    EXPECT_TRUE(QFileInfo(runner.settingsFile()).isDir());
}
