// The whole program under attack and under the signals a desktop or terminal sends it.

#include "ProgramRunner.h"
#include "RunningProgram.h"

#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"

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
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace vamu::omt;

namespace {

// There is no --quit-after here, so a program started with these runs until a signal ends it.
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
    // The label is 14 characters long. After it, "   1024   4096   files" splits into "1024",
    // "4096" and "files", of which the first two are kept. An unreadable file or a missing line
    // gives an empty list, which the caller's size check catches.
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
        // The enclosing block ends the settings object, which writes the file before the program
        // is started.
        store.setValue(QStringLiteral("name"),
                       QStringLiteral("Stage\nFAKE LINE") + QString(10 * 1024 * 1024, QLatin1Char('n')));
    }
    const quint16 port = freeLoopbackPort();
    RunningProgram program(runner, sendingArguments(port));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().left(2000).toStdString();

    const QStringList limits = openFileLimits(program.processId());
    ASSERT_EQ(limits.size(), 2);
    EXPECT_EQ(limits.at(0), limits.at(1)) << "the soft open-file limit is raised to the hard one";

    // A quality message with 80000 extra attributes such as a17="x", together about 870 KB.
    QByteArray quality = QByteArray(kQualitySettingsPrefix) + "\"High\"";
    for (int i = 0; i < 80000; ++i)
        quality += " a" + QByteArray::number(i) + "=\"x\"";
    // The remaining header bytes stay zero; just the version, the type and, at byte 12, the
    // little-endian data length are filled in.
    QByteArray bigHeader(kFrameHeaderSize, '\0');
    bigHeader[0] = char(kFrameVersion);
    bigHeader[1] = char(OmtFrameType::Video);
    qToLittleEndian<qint32>(kMaxFrameDataLength, bigHeader.data() + 12);

    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    // Socket 0 sends the long quality message, the 19 other even ones a video header with half a
    // megabyte behind it, and the 20 odd ones connect and stay silent.
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket->waitForConnected(5000));
        if (i == 0)
            socket->write(buildMetadataFrame(quality, 0));
        else if (i % 2 == 0)
            socket->write(bigHeader + QByteArray(512 * 1024, 'v'));
        socket->flush();
        // Keeps the connection open until the test ends; a socket destroyed at the end of its
        // round would have left before the signal comes.
        attackers.push_back(std::move(socket));
    }
    // Shows that the program has begun to deal with the flood. Without this wait the signal could
    // arrive before any of it was read.
    ASSERT_TRUE(program.waitForLog(QStringLiteral("exceeds the limit"))) << program.log().right(2000).toStdString();

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    // The wait is longer than the limit checked below, so that a slow quit is still measured and
    // reported instead of just timing out.
    EXPECT_EQ(program.waitForExit(5000), 0) << program.log().right(2000).toStdString();
    std::cerr << "quit " << clock.elapsed() << " ms after SIGTERM\n";
    EXPECT_LT(clock.elapsed(), 2000); // about 0.1 s when idle; generous for a busy machine

    // The name alone is ten megabytes, so even one full copy of it would break this bound.
    EXPECT_LT(program.log().size(), 64 * 1024) << "the name is not logged in full";
    EXPECT_FALSE(program.log().contains(QStringLiteral("\nFAKE LINE")));
    // The line break is dropped without a replacement, so "Stage" and "FAKE LINE" stand directly
    // together, followed by the first of the many n letters.
    EXPECT_TRUE(program.log().contains(QStringLiteral("(StageFAKE LINEnnn"))) << program.log().left(2000).toStdString();
}

TEST(ProgramHostile, HangUpEndsLikeTerminate)
{
    ProgramRunner runner;
    const quint16 port = freeLoopbackPort();
    RunningProgram program(runner, sendingArguments(port));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().toStdString();
    ::kill(pid_t(program.processId()), SIGHUP);
    // The default action of SIGHUP would end the process without an exit code, so 0 shows that the
    // program handled the signal. The settings are read after this, as they are saved during the
    // quit.
    EXPECT_EQ(program.waitForExit(5000), 0) << program.log().toStdString();

    // Saved on the way out: sending was on, so it resumes at the next launch.
    QSettings store(runner.settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(store.value(QStringLiteral("resume")).toBool());
    // No argument names a target; this is the one the program took by itself and stored.
    EXPECT_EQ(store.value(QStringLiteral("target")).toString(), QStringLiteral("display:0"));
}

TEST(ProgramHostile, OddFilesWhereSettingsAndSecretsBelongNeitherHangNorAreWrittenThrough)
{
    // Each place is combined with each oddity below, nine runs in all. The name also picks out the
    // master key's extra preparation, and the logged text is what the program has to say about
    // that file.
    const struct
    {
        const char *name;
        QString file; // under the home folder
        const char *logged;
    } places[] = {
        {"settings", QStringLiteral("config/ORVA/RiradiDezuro.conf"), "Settings could not be read from "},
        {"master key", QStringLiteral("data/ORVA/RiradiDezuro/keyring/master-key"), "the stored pairing is not used: "},
        {"secret", QStringLiteral("data/ORVA/RiradiDezuro/secrets/orva-device.dpapi"),
         "the stored pairing is not used: "},
    };
    const struct
    {
        const char *name;
        // Creates the oddity at path and tells whether that worked; the symbolic link alone uses
        // target. Opening a FIFO for reading normally blocks until a writer comes, which is how a
        // careless start would hang.
        std::function<bool(const QString &path, const QString &target)> put;
    } oddities[] = {
        {"FIFO", [](const QString &path, const QString &) { return ::mkfifo(QFile::encodeName(path), 0600) == 0; }},
        {"folder", [](const QString &path, const QString &) { return QDir().mkdir(path); }},
        {"symbolic link", [](const QString &path, const QString &target) { return QFile::link(target, path); }},
    };
    for (const auto &place : places) {
        for (const auto &oddity : oddities) {
            SCOPED_TRACE(std::string(oddity.name) + " as " + place.name);
            ProgramRunner runner;
            // The settings file lies in config/ORVA under the home folder, so two steps up from
            // its folder is the home folder itself.
            const QDir home = QFileInfo(runner.settingsFile()).dir().absoluteFilePath(QStringLiteral("../.."));
            const QString path = home.absoluteFilePath(place.file);
            const QString target = home.absoluteFilePath(QStringLiteral("elsewhere"));
            // The oddity has to be in place before the program's first start, so the test makes
            // the parent folders itself and closes the last one to others.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()), 0700);
            {
                QFile elsewhere(target);
                ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
                // A marker text: a program that wrote through the symbolic link would change it,
                // which is checked at the end of the round.
                elsewhere.write("not to be touched");
            }
            if (QLatin1String(place.name) == QLatin1String("master key")) {
                // A blob to open, so that the key is looked for.
                QFile blob(home.absoluteFilePath(places[2].file));
                ASSERT_TRUE(QDir().mkpath(QFileInfo(blob).absolutePath()));
                ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
                blob.write(QByteArray("ORVS\x01", 5) + QByteArray(60, 'b'));
            }
            ASSERT_TRUE(oddity.put(path, target));
            // Taken after the oddity is in place, so it is part of both listings. QDir::System is
            // needed for the FIFO, which a listing otherwise leaves out.
            const QStringList folderBefore =
                QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

            QElapsedTimer clock;
            clock.start();
            const quint16 port = freeLoopbackPort();
            // Unlike sendingArguments() this leaves out --no-link: the lines awaited for the key
            // and the secret are about the stored pairing.
            RunningProgram program(runner, {"--fake-capture", "--start", "--bind", "127.0.0.1", "--port",
                                            QString::number(port), "--no-advertise"});
            EXPECT_TRUE(program.waitForLog(QLatin1String(place.logged), 2000)) << program.log().toStdString();
            // Both waits share one budget of two seconds: if the first line took 300 ms, 1700 ms
            // remain for this one.
            EXPECT_TRUE(program.waitForLog(QStringLiteral("listening on"), 2000 - int(clock.elapsed())))
                << program.log().toStdString();
            EXPECT_LT(clock.elapsed(), 2000) << "started";
            EXPECT_TRUE(program.log().contains(path)) << "the line says which file";

            clock.restart();
            ::kill(pid_t(program.processId()), SIGTERM);
            EXPECT_EQ(program.waitForExit(5000), 0) << program.log().toStdString();
            EXPECT_LT(clock.elapsed(), 2000) << "quit on SIGTERM";

            QFile untouched(target);
            ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
            EXPECT_EQ(untouched.readAll(), QByteArray("not to be touched"));
            // Temporary or replacement files left next to the oddity would show up here as extra
            // names.
            EXPECT_EQ(
                QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                folderBefore)
                << "nothing written beside it";
            // The link must still be a link, not replaced by a regular file, and the other two
            // must not have become one.
            EXPECT_EQ(QFileInfo(path).isSymLink(), QLatin1String(oddity.name) == QLatin1String("symbolic link"));
        }
    }
}

TEST(ProgramHostile, FloodsLeaveTheLogShort)
{
    ProgramRunner runner;
    const quint16 port = freeLoopbackPort();
    RunningProgram program(runner, sendingArguments(port));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().toStdString();

    QByteArray bomb(kFrameHeaderSize, '\0'); // a metadata frame far over the limit: dropped at once
    bomb[0] = char(kFrameVersion);
    bomb[1] = char(OmtFrameType::Metadata);
    // Only this header is sent; the length it announces is enough for the program to drop the
    // connection.
    qToLittleEndian<qint32>(kMaxFrameDataLength, bomb.data() + 12);
    const struct
    {
        const char *name;
        // The count is checked afterwards, so a flood that hardly ran cannot pass for a quiet log.
        std::function<int()> flood; // gives the number of events it caused
    } floods[] = {
        {"quality bombs",
         [&] {
             QElapsedTimer clock;
             clock.start();
             int sent = 0;
             // Each round is a new connection, kept until the program closes it or a second has
             // passed. To reach 500 in three seconds a round may take 6 ms on average. Failed
             // connections are not counted.
             while (clock.elapsed() < 3000) {
                 QTcpSocket socket;
                 socket.connectToHost(QHostAddress::LocalHost, port);
                 if (!socket.waitForConnected(1000))
                     continue;
                 socket.write(bomb);
                 socket.waitForBytesWritten(1000);
                 socket.waitForDisconnected(1000);
                 ++sent;
             }
             return sent;
         }},
        {"pick storm",
         [&] {
             // The mixer's pick reaches the sender as program tally: flipped as fast as it
             // comes back.
             QTcpSocket mixer;
             mixer.connectToHost(QHostAddress::LocalHost, port);
             if (!mixer.waitForConnected(5000))
                 return 0;
             mixer.write(buildMetadataFrame(QLatin1String(kSubscribeMetadataText), 0));
             OmtReceiveBuffer received;
             int flips = 0;
             for (; flips < 1000; ++flips) {
                 // The second value alternates, true for flip 0 and false for flip 1, so each text
                 // differs from the one before and an old echo cannot be taken for the new one.
                 const QString text = tallyText({false, flips % 2 == 0});
                 mixer.write(buildMetadataFrame(text, 0));
                 bool echoed = false;
                 // An echo can arrive in pieces or among other frames, so data is collected until
                 // the text turns up. Complete frames are drained even after the match, which
                 // leaves the buffer ready for the next flip.
                 while (!echoed && mixer.waitForReadyRead(5000)) {
                     received.append(mixer.readAll());
                     OmtFrame frame;
                     while (received.nextFrame(frame))
                         echoed = echoed || metadataText(frame) == text;
                 }
                 // Five seconds of silence end the storm. The failed flip is not counted: no echo
                 // for flip 200 returns 200, which is too few for the check below.
                 if (!echoed)
                     break;
             }
             return flips;
         }},
    };
    for (const auto &flood : floods) {
        SCOPED_TRACE(flood.name);
        // This text is not expected to appear; the wait serves as a pause in which late lines from
        // the start or the previous flood arrive before the count is taken.
        program.waitForLog(QStringLiteral("(nothing)"), 200);
        const qsizetype before = program.log().count(QLatin1Char('\n'));
        const int events = flood.flood();
        // The same kind of pause, so that lines logged just after the flood are counted with it.
        program.waitForLog(QStringLiteral("(nothing)"), 500);
        const qsizetype lines = program.log().count(QLatin1Char('\n')) - before;
        std::cerr << flood.name << ": " << events << " events, " << lines << " log lines\n";
        EXPECT_GE(events, 500);
        // A few kinds of line, each at most a burst and a count per ten seconds.
        EXPECT_LT(lines, 150) << program.log().right(3000).toStdString();
    }
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_EQ(program.waitForExit(5000), 0);
    // Looked for after the exit, so that a count written during the quit is seen too.
    EXPECT_TRUE(program.log().contains(QStringLiteral(" more in the last "))) << "what was left out is counted";
}
