#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace vamu::platform {

// Writes one line to the application log at the given level.
void writeLogLine(QtMsgType type, const QString &line);

// Keeps one kind of repeated log line from filling the log when a peer repeats its cause
// thousands of times: the first lines of each window go through, the rest are counted,
// and when the window ends one line says how many were left out:
// "<what> … 1,234 more in the last 10 s". Normal traffic never reaches the limit, so its
// lines read as they always did. Lives on the thread that writes the lines.
class LogThrottle : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultBurst = 20;
    static constexpr int kDefaultWindowMs = 10000;

    // `what` starts the count line; `type` is the level the count line is written at.
    explicit LogThrottle(QString what, QtMsgType type = QtInfoMsg, QObject *parent = nullptr, int burst = kDefaultBurst,
                         int windowMs = kDefaultWindowMs);
    ~LogThrottle() override;

    // True when the caller may write its line now; otherwise the line is counted.
    bool admit();
    // Says the count of the window at once and ends it; for the thread the throttle lives
    // on, before that thread ends.
    void flush();

signals:
    // A window ended with nothing held back: the kind has gone quiet.
    void quiet();

private:
    void endWindow();
    void writeCount(qint64 windowMs);
    qint64 windowElapsedMs() const;

    QString m_what;
    QtMsgType m_type;
    int m_burst;
    int m_windowMs;
    int m_admitted = 0;
    qint64 m_held = 0;
    QTimer m_window;
};

} // namespace vamu::platform
