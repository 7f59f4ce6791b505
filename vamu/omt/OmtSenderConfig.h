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
};

} // namespace vamu::omt
