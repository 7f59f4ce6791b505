/*
 * Runs the real sender program against a private Avahi daemon and checks what a browser on the
 * network would see. Settings are written first, then the program is started, and its announcement
 * is looked up with avahi-browse while its log is read from the merged output. One test follows an
 * announcement from start to withdrawal at quit; the other covers names too long for a DNS label
 * and two programs claiming the same one.
 */
#include "ProgramRunner.h"

#include "tests/common/ConfinedAvahi.h"
#include "tests/dnssd/AvahiBrowse.h"
#include "vamu/omt/OmtHostName.h"
#include "vamu/omt/OmtSourceName.h"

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
        // With -t the browser exits after listing what it knows, so a call is a snapshot and
        // callers waiting for a change must ask again. With -r it resolves the services, and -p
        // prints those as `=` lines with fields parted by semicolons.
        const auto browse = avahi.run({"avahi-browse", "-rtp", "_omt._tcp"}, 15000);
        QStringList lines;
        for (const QString &line : QString::fromUtf8(browse.output).split('\n'))
            if (line.startsWith('=') && line.contains(text))
                lines.append(line);
        return lines;
    }

    // The program, started with --start on loopback, on a machine called `hostName` (a UTS
    // namespace of its own), with its log merged into its output.
    static void startNamed(QProcess &program, const ProgramRunner &runner, const QString &hostName)
    {
        program.setProcessEnvironment(runner.environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        // sh takes the first argument after its script as $0, here the host name, and the rest as
        // "$@", the program with its options. The exec replaces the shell, so terminate() on the
        // QProcess reaches the program itself.
        program.start(QStringLiteral("unshare"),
                      {"--uts", "sh", "-c", "hostname \"$0\" && exec \"$@\"", hostName, ProgramRunner::programPath(),
                       "--fake-capture", "--start", "--no-link", "--bind", "127.0.0.1", "--port", "0", "--quit-after",
                       "30"});
    }

    static bool waitForLog(QProcess &program, QString &log, const QString &text)
    {
        const QDeadlineTimer deadline(15000);
        // Text already read stays in `log`, so a message that came together with an earlier one is
        // still found. The short wait lets the deadline be checked while the program is silent.
        while (!log.contains(text) && !deadline.hasExpired()) {
            program.waitForReadyRead(200);
            log += QString::fromUtf8(program.readAll());
        }
        return log.contains(text);
    }
};

} // namespace

TEST_F(ProgramAdvertise, ProgramAnnouncesItselfWhileSendingAndWithdrawsAtQuit)
{
    ProgramRunner runner;
    {
        // The inner scope matters: QSettings writes its file at the latest when destroyed, and the
        // program must find the values when it starts.
        QSettings store(runner.settingsFile(), QSettings::IniFormat);
        store.setValue("name", "Stage");
        store.setValue("orvaOnly", "studio");
    }
    QProcess program;
    program.setProcessEnvironment(runner.environment()); // carries the private bus address
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ProgramRunner::programPath(), {"--fake-capture", "--start", "--no-link", "--bind", "127.0.0.1",
                                                 "--port", "0", "--quit-after", "20"});
    ASSERT_TRUE(program.waitForStarted());

    const QString instance = vamu::omt::shortHostName() + " (Stage)";
    QStringList lines;
    const QDeadlineTimer deadline(15000);
    while (lines.isEmpty() && !deadline.hasExpired()) {
        lines = resolvedLines(instance);
        if (lines.isEmpty())
            QThread::msleep(200);
    }
    // The message is evaluated on failure alone, so a passing check leaves the output unread for
    // the log check after quitting.
    ASSERT_EQ(lines.size(), 1) << program.readAll().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"n=%1\"").arg(instance))) << lines[0].toStdString();
    // Stored as "studio" above, announced in capitals.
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

TEST_F(ProgramAdvertise, ALongHostNameWithTheKoreanDefaultNameIsAnnouncedAndASecondOneGetsNumberTwo)
{
    // 26 letters: the default name "HOST (HOST - 화면 1)" fits the source name's 63 UTF-16
    // units but not the 63 bytes of a DNS label.
    const QString host = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString fullName = vamu::omt::omtSourceName(host, host + QStringLiteral(" - \uD654\uBA74 1"));
    // In bytes: 26 + 2 + 26 + 3 for both hosts and the punctuation, 6 for the two Korean letters,
    // 2 for " 1" and 1 for the bracket make 66. Cutting the last 3 leaves exactly the 63 of
    // `announced`.
    ASSERT_EQ(fullName.toUtf8().size(), 66);
    const QString announced = host + QStringLiteral(" (") + host + QStringLiteral(" - \uD654\uBA74");
    // " #2" needs 3 bytes of the full 63, so one more Korean letter, 3 bytes in UTF-8, gives way.
    const QString second = host + QStringLiteral(" (") + host + QStringLiteral(" - \uD654 #2");

    ProgramRunner firstRunner;
    ProgramRunner secondRunner; // another user of the same machine: own settings, same name
    // The temporary QSettings is destroyed at the end of the statement, so the language is on disk
    // before either program starts.
    for (const ProgramRunner *runner : {&firstRunner, &secondRunner})
        QSettings(runner->settingsFile(), QSettings::IniFormat).setValue("language", "ko");
    QProcess first;
    QString firstLog;
    startNamed(first, firstRunner, host);
    ASSERT_TRUE(waitForLog(first, firstLog, QStringLiteral("(advertised)"))) << firstLog.toStdString();
    EXPECT_TRUE(firstLog.contains(QStringLiteral("\"%1\" listening on").arg(fullName))) << firstLog.toStdString();

    QProcess other;
    QString otherLog;
    // Started once the first is known to be advertised, which settles who keeps the plain name and
    // who gets the number.
    startNamed(other, secondRunner, host);
    ASSERT_TRUE(waitForLog(other, otherLog, QStringLiteral("(advertised as \"%1\")").arg(second)))
        << otherLog.toStdString();

    // The semicolon ends the name field, so a longer name that merely begins with this label does
    // not match.
    const QStringList firstLines = resolvedLines(orva::testing::avahiBrowseLabel(announced) + ";");
    const QStringList secondLines = resolvedLines(orva::testing::avahiBrowseLabel(second) + ";");
    ASSERT_EQ(firstLines.size(), 1);
    ASSERT_EQ(secondLines.size(), 1);
    // Receivers read the full name from the TXT record (avahi-browse prints bytes beyond
    // ASCII as \ddd there).
    QString txtName;
    for (const char c : fullName.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // The number is decimal. Bytes from 0x80 up are 128..255, so they have three digits
        // without padding: the first Korean letter, ED 99 94, becomes \237\153\148.
        txtName += byte < 0x80 ? QString(QLatin1Char(c)) : QStringLiteral("\\%1").arg(unsigned(byte));
    }
    EXPECT_TRUE(firstLines[0].contains(QStringLiteral("\"n=%1\"").arg(txtName))) << firstLines[0].toStdString();
    // The second program's record carries the same full name; the number appears in its service
    // label alone.
    EXPECT_TRUE(secondLines[0].contains(QStringLiteral("\"n=%1\"").arg(txtName))) << secondLines[0].toStdString();

    for (QProcess *program : {&first, &other}) {
        program->terminate();
        EXPECT_TRUE(program->waitForFinished(15000));
    }
}
