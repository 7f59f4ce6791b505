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
    // Who keeps a place when more receivers come than there is room for. A studio uses a
    // handful of connections; the bounds keep a flood from using up the open files, and the
    // rules keep anyone who merely holds places from locking a mixer out.
    // - At most maxConnections connections hold a place, and at most maxConnectionsPerAddress
    //   of them come from one address.
    // - A connection that finds no place (the table or its address's share is full) is taken
    //   on trial, in one of a few extra places; when those are taken too, the oldest
    //   connection on trial goes. It keeps a place only by asking for something soon:
    //   - for video or audio: it takes the place of a connection that has no video or audio,
    //     or that has not read what it was sent for idleLimitMs. It is closed only when
    //     every place in its way belongs to a receiver that takes and reads pictures or sound.
    //   - for anything else (metadata, tally, quality): it takes the place of an idle
    //     connection, one that has asked for nothing for idleLimitMs and has no video or
    //     audio (or does not read them); with none, it is closed.
    //   - for nothing at all within a short trial: it is closed.
    // - Places are given up by the address with the most connections first, and there by
    //   the connection idle the longest; a place taken for pictures or sound is lost only to
    //   another receiver when this one stops reading.
    // So a mixer always gets in while places are held for less than pictures or sound, and
    // holders that come back as soon as they are cut only compete for idle places. A quiet
    // tally-only client keeps its place until the table is full and it is the idlest there.
    int maxConnections = 256;
    int maxConnectionsPerAddress = 32;
    int idleLimitMs = 10000;
    // A connection that has asked for nothing (no subscription, tally or setting) within
    // this long is closed, and so is one that leaves a started frame unfinished this long.
    int silentLimitMs = 15000;
};

} // namespace vamu::omt
