#pragma once

#include "LinkTestSupport.h"
#include "tests/common/DevService.h"

#include "sender/capture/CaptureSource.h"
#include "sender/core/SenderCore.h"
#include "sender/link/OrvaLink.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

class ScriptedCapture;

QT_BEGIN_NAMESPACE
// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// A link against the development service, with its own secrets and key folders and
// short timings, and a record of everything it traced and logged.
class LinkFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    virtual QStringList serviceArguments() const { return {}; }

    orva::sender::OrvaLink::Config config() const;
    // A core on a scripted capture (or the given source) and a link on it.
    void makeLink(const orva::sender::OrvaLink::Config &linkConfig);
    void makeLink() { makeLink(config()); }
    void makeLink(std::unique_ptr<orva::sender::CaptureSource> source,
                  const orva::sender::OrvaLink::Config &linkConfig);

    struct PairOutcome
    {
        bool finished = false;
        bool ok = false;
        QString message;
        int answers = 0; // pairFinished signals
    };
    PairOutcome pair(const QString &pin, int timeoutMs = 8000);
    // Pairs with a new account and waits until the relay has welcomed the link.
    QString pairAndGoOnline();
    bool waitForState(orva::sender::OrvaLink::State state, int timeoutMs = 8000);

    QString secretsDir() const { return m_dir.filePath(QStringLiteral("secrets")); }
    QByteArray storedIdentity() const;

    // A line of the service's log that matches, from the last match on.
    QString serviceLine(const QString &pattern, int timeoutMs = 5000);
    // How many of the service's lines so far match.
    int countLines(const QString &pattern) const;
    // Records the times on the clock at which the link enters `state`.
    void recordEntries(orva::sender::OrvaLink::State state, QList<qint64> *times, const QElapsedTimer &clock);

    DevService service;
    ScriptedCapture *capture = nullptr; // when the core runs on the scripted capture
    std::unique_ptr<orva::sender::SenderCore> core;
    std::unique_ptr<orva::sender::OrvaLink> link;
    QStringList traces; // "out …" and "in …"

public:
    static QStringList logLines; // everything written to the message log meanwhile

private:
    QTemporaryDir m_dir;
};
