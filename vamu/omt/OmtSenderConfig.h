#pragma once

#include <QHostAddress>
#include <QMap>
#include <QString>

namespace vamu::omt {

struct OmtSenderConfig
{
    // The source's own name; empty gives "ORVA" in the full name.
    QString name;
    // Machine part of the full name; empty gives shortHostName().
    QString machineName;
    // A fixed quality, or 0 to follow what the receivers ask for.
    int quality = 0;
    QHostAddress bindAddress = QHostAddress(QHostAddress::Any);
    // Searched from the bottom; portMin 0 lets the system choose.
    int portMin = 6400;
    int portMax = 6600;
    bool advertise = true;
    QMap<QString, QString> txt;
    QString productName;
    QString manufacturer;
    QString version;
    // Connections beyond this many are closed as soon as they arrive. A studio uses a
    // handful; the bound keeps a flood of connections from using up the open files.
    int maxConnections = 256;
    // A connection that has asked for nothing (no subscription, tally or setting) within
    // this long is closed, and so is one that leaves a started frame unfinished this long.
    int silentLimitMs = 15000;
};

} // namespace vamu::omt
