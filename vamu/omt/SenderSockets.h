#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vamu::omt {

// The few socket calls the sender makes beside Qt's: accepting by hand, so that a failing accept
// is seen and retried later, and asking the system what the peer has acknowledged.

struct AcceptOutcome
{
    enum class Kind {
        Accepted,   // descriptor is a new non-blocking connection, not inherited by children
        Retry,      // interrupted, or the connection went before it was taken: try the next
        QueueEmpty, // nothing is waiting
        Failed,     // the system cannot accept now (no descriptors or memory left): why says why
    };
    Kind kind = Kind::QueueEmpty;
    qintptr descriptor = -1;
    QString why;
};

AcceptOutcome acceptConnection(qintptr listening);
// For a descriptor no socket object took over.
void closeDescriptor(qintptr descriptor);
// How many of the bytes handed to the system for this connection its peer has acknowledged, all
// told; none when the system cannot say.
std::optional<qint64> acknowledgedBytes(qintptr descriptor, qint64 handedToSystem);

} // namespace vamu::omt
