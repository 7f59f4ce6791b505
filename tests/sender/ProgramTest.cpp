/*
 * Starts the sender program as a child process with different command lines and judges it from
 * outside, by exit code, stdout and stderr. Each test makes its own ProgramRunner, and the
 * finished flag of a result is asserted first, because exit code and output mean little for a
 * process that did not end. Accepted command lines are expected to exit with 0, refused ones with
 * 1 and a message on stderr.
 */
#include "ProgramRunner.h"
#include "OrvaVersion.h"

#include <QElapsedTimer>
#include <QSettings>
#include <gtest/gtest.h>

TEST(Program, VersionAndHelp)
{
    ProgramRunner runner;
    const auto version = runner.run({"--version"});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("RiradiDezuro %1").arg(QLatin1String(orva::kVersion)));

    const auto help = runner.run({"--help"});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.exitCode, 0);
    // One line per option, in the table's order, then help and version.
    const QStringList expected = {
        "--autostart", "started at sign-in",
        "--minimized", "tray only",
        "--fake-capture", "test card instead of the screen",
        "--bind <address>", "OMT listening address",
        "--port <port>", "OMT port",
        "--no-advertise", "no DNS-SD registration",
        "--lang <code>", "UI language",
        "--start", "start sending",
        "--grab <file>", "save the window as PNG and quit",
        "--quit-after <seconds>", "quit after seconds",
        "--account-url <url>", "account service (device PIN)",
        "--relay-url <url>", "relay (device socket)",
        "--no-link", "no pairing with ORVA this run",
        "--help", "Displays help",
        "--version", "Displays version information.",
    };
    qsizetype from = 0;
    // Entries come in pairs, an option and a piece of its description, hence the step of 2. Each
    // search begins at the end of the previous option's line, so an option that is missing and one
    // that is out of order both give -1.
    for (qsizetype i = 0; i < expected.size(); i += 2) {
        const QString option = expected.at(i);
        const qsizetype at = help.out.indexOf(option, from);
        ASSERT_GE(at, 0) << option.toStdString() << " missing or out of order in:\n" << help.out.toStdString();
        // The description has to stand on the option's own line, so a neighbour's text cannot
        // satisfy the check.
        const qsizetype lineEnd = help.out.indexOf(QLatin1Char('\n'), at);
        EXPECT_TRUE(help.out.mid(at, lineEnd - at).contains(expected.at(i + 1))) << option.toStdString();
        from = lineEnd;
    }
}

TEST(Program, UnknownOptionFailsWithTheParsersError)
{
    ProgramRunner runner;
    const auto result = runner.run({"--bogus"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Unknown option 'bogus'."))) << result.err.toStdString();
}

TEST(Program, QuitAfterEndsHeadlessRunCleanly)
{
    ProgramRunner runner;
    QElapsedTimer clock;
    clock.start();
    // 0.3 seconds are 300 ms. The clock also covers process start and exit, so only a lower bound
    // can be checked.
    const auto result = runner.run({"--quit-after", "0.3", "--no-link"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(result.err.contains(QStringLiteral("offscreen"))) << result.err.toStdString();

    const auto bad = runner.run({"--quit-after", "soon"});
    ASSERT_TRUE(bad.finished);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("quit-after"))) << bad.err.toStdString();
}

TEST(Program, BindRefusesWhatIsNoAddress)
{
    ProgramRunner runner;
    for (const char *bad : {"not-an-address", "999.1.1.1"}) {
        const auto result = runner.run({"--bind", bad, "--quit-after", "5"});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << bad;
        EXPECT_TRUE(result.err.contains(QStringLiteral("Invalid value for option 'bind': ") + QLatin1String(bad)))
            << result.err.toStdString();
    }
}
