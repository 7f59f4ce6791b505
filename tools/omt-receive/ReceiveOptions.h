#pragma once

#include "vamu/omt/OmtMetadata.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vamu::omt::receive {

struct ReceiveOptions
{
    QString host;
    quint16 port = 0;
    double seconds = 0.0; // 0: until the sender closes or we are interrupted
    qint64 frames = 0;    // 0: no frame limit
    bool video = true;
    bool audio = false;
    bool preview = false;
    std::optional<int> quality;
    std::optional<OmtTally> tally;
    QString savePath;
    bool json = false;
    bool help = false; // only the usage is wanted; nothing else was read
};

// Reads the command line; on a usage problem returns nothing and puts the reason into error.
std::optional<ReceiveOptions> parseReceiveOptions(const QStringList &arguments, QString *error);
QString receiveUsage();

} // namespace vamu::omt::receive
