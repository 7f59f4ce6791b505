#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// The development account service and relay (tools/orva-dev-service) run as a child process
// on loopback ports the system picks. Waiting keeps the calling thread's event loop running,
// so a link under test on the same thread goes on working meanwhile.
class DevService
{
public:
    DevService();
    ~DevService();
    DevService(const DevService &) = delete;
    DevService &operator=(const DevService &) = delete;

    static QString toolPath();

    // Starts the service with previews saved into a private folder; extra arguments go to
    // the tool as they are (for instance {"--ticket-ttl", "2"}). False, with the reason in
    // lastError(), when it did not come up.
    bool start(const QStringList &extraArguments = {}, int timeoutMs = 10000);
    // Asks the service to quit, then waits for it (and kills it if it does not end).
    void stop();
    bool isRunning() const;
    // After stop(): the service quit on its own with status 0 (no crash, no sanitizer report).
    bool exitedCleanly() const { return m_exitedCleanly; }

    // Base URLs for the program's --account-url and --relay-url.
    QUrl accountUrl() const { return m_accountUrl; }
    QUrl relayUrl() const { return m_relayUrl; }
    // The socket address itself: ws://127.0.0.1:port/ws?device=1.
    QUrl relaySocketUrl() const;
    QString previewDir() const;

    // Sends one command line (see `help` in the tool).
    bool command(const QString &line);
    // Sends a command and waits for its "ok …" or "error …" answer; returns that line, or an
    // empty text on time-out.
    QString commandAndWait(const QString &line, int timeoutMs = 5000);

    // Waits for the next output line, after the last one a wait matched, that matches; the
    // match is invalid (hasMatch() false) on time-out. Lines before the match are passed over.
    QRegularExpressionMatch waitForLine(const QRegularExpression &pattern, int timeoutMs = 5000);
    // True when no line from the current position on matches within the time.
    bool noLineFor(const QRegularExpression &pattern, int timeoutMs);
    // Makes the next wait look only at lines printed from now on.
    void skipOutput();
    // Every line printed so far, and everything printed to the error stream.
    QStringList lines() const { return m_lines; }
    QString errorOutput() const { return m_errors; }
    QString lastError() const { return m_lastError; }

    // The lines in which the service complained about what a client sent it (a malformed
    // message or request, one it did not expect, too many or too large).
    QStringList complaints() const;

    // Registers a new account with a fresh random PIN (8 characters, normalised form) and
    // returns it; the service never prints a PIN it was given.
    QString issuePin(const QString &label = QString());
    // Waits for a device to come online on the relay and returns its id.
    QString waitForOnlineDevice(int timeoutMs = 10000);

private:
    void readOutput();

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
    QString m_errors;
    int m_cursor = 0;
    QUrl m_accountUrl;
    QUrl m_relayUrl;
    QString m_lastError;
    bool m_exitedCleanly = false;
};
