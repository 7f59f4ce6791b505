/*
 * Drives a service as a child process over text lines: commands go to its standard input, and
 * answers and event lines come back on standard output. readOutput() splits that output into
 * m_lines, and m_cursor marks the first line no wait has used yet. waitForLine() moves the cursor;
 * start(), commandAndWait() and waitForOnlineDevice() are built on it. Output arrives through Qt
 * signals, so waits have to pump events.
 */
#include "tests/common/DevService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

namespace {

// 31 characters, without 0, 1, I, L and O, which are easily mistaken for one another.
const QString PinAlphabet = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");

void pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
}

} // namespace

DevService::DevService()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
}

DevService::~DevService()
{
    stop();
}

QString DevService::toolPath()
{
    return QStringLiteral(ORVA_DEV_SERVICE_PATH);
}

bool DevService::start(const QStringList &extraArguments, int timeoutMs)
{
    if (!m_dir.isValid()) {
        m_lastError = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList arguments{QStringLiteral("--preview-dir"), previewDir()};
    arguments += extraArguments;
    m_process.start(toolPath(), arguments);
    if (!m_process.waitForStarted(5000)) {
        m_lastError = m_process.errorString();
        return false;
    }
    static const QRegularExpression ready(QStringLiteral("^ready account=(\\S+) relay=(\\S+) previews="));
    const QRegularExpressionMatch match = waitForLine(ready, timeoutMs);
    if (!match.hasMatch()) {
        m_lastError = QStringLiteral("the service did not come up: %1").arg(m_errors);
        stop();
        return false;
    }
    m_accountUrl = QUrl(match.captured(1));
    m_relayUrl = QUrl(match.captured(2));
    return true;
}

void DevService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    command(QStringLiteral("quit"));
    m_process.closeWriteChannel();
    // Both the quit command and the closed input ask it to end; after ten seconds it is killed,
    // and that counts as unclean whatever the exit code.
    const bool ended = m_process.waitForFinished(10000);
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_exitedCleanly = ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    readOutput();
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
}

bool DevService::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QUrl DevService::relaySocketUrl() const
{
    QUrl url = m_relayUrl;
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ws"));
    url.setQuery(QStringLiteral("device=1"));
    return url;
}

QString DevService::previewDir() const
{
    return m_dir.filePath(QStringLiteral("previews"));
}

bool DevService::command(const QString &line)
{
    if (m_process.state() != QProcess::Running)
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_process.write(bytes) != bytes.size())
        return false;
    // Handed to the pipe now, whatever the caller's event loop does next.
    m_process.waitForBytesWritten(1000);
    return true;
}

QString DevService::commandAndWait(const QString &line, int timeoutMs)
{
    // For "pin X Y" the word is "pin", and a line starting "ok pin" or "error pin:" is the answer.
    // An error answer is returned like any other, so callers check the prefix; an empty string
    // means no answer or no running service.
    const QString word = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!command(line))
        return QString();
    const QRegularExpression answer(QStringLiteral("^(?:ok %1\\b|error %1:).*$").arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch match = waitForLine(answer, timeoutMs);
    return match.captured(0);
}

QRegularExpressionMatch DevService::waitForLine(const QRegularExpression &pattern, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Lines passed over are used up as well as the match, so wait for events in the order they
        // are printed. Lines already in are checked before the deadline, even with timeoutMs 0.
        for (; m_cursor < m_lines.size(); ++m_cursor) {
            QRegularExpressionMatch match = pattern.match(m_lines.at(m_cursor));
            if (match.hasMatch()) {
                ++m_cursor;
                return match;
            }
        }
        if (deadline.hasExpired())
            return QRegularExpressionMatch();
        pumpEvents();
    }
}

bool DevService::noLineFor(const QRegularExpression &pattern, int timeoutMs)
{
    // Waits the full time even if a match comes early. The cursor stays put, so a later
    // waitForLine() can still find these lines.
    const int from = m_cursor;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired())
        pumpEvents();
    for (int i = from; i < m_lines.size(); ++i) {
        if (pattern.match(m_lines.at(i)).hasMatch())
            return false;
    }
    return true;
}

void DevService::skipOutput()
{
    readOutput();
    // An unfinished line stays in m_pending and counts as new once its end arrives.
    m_cursor = m_lines.size();
}

QStringList DevService::complaints() const
{
    // Looks at all lines read so far, whatever the cursor. "relay note c3 a second hello" counts;
    // a relay note with wording not listed here does not.
    static const QRegularExpression complaint(
        QStringLiteral("^(http note: |http refused: |relay refused: |relay note c\\d+ (no hello within|a binary frame"
                       "|more than \\d+ messages|a message before the hello|state: |hello: |a second hello"
                       "|an unknown message|a ticket of another device|preview refused))"));
    return m_lines.filter(complaint);
}

QString DevService::issuePin(const QString &label)
{
    QString pin;
    for (int i = 0; i < 8; ++i)
        pin.append(PinAlphabet.at(int(QRandomGenerator::global()->bounded(quint32(PinAlphabet.size())))));
    const QString answer = commandAndWait(QStringLiteral("pin %1 %2").arg(pin, label).trimmed());
    return answer.startsWith(QLatin1String("ok ")) ? pin : QString();
}

QString DevService::waitForOnlineDevice(int timeoutMs)
{
    static const QRegularExpression online(QStringLiteral("^relay c\\d+ device (\\S+) online$"));
    return waitForLine(online, timeoutMs).captured(1);
}

void DevService::readOutput()
{
    // Chunks can end anywhere: "ok pi", then "n", a newline and "ready" give the line "ok pin" and
    // leave "ready" pending. Decoding whole lines keeps a UTF-8 character split between chunks
    // intact.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_pending.left(end)));
        m_pending.remove(0, end + 1);
    }
}
