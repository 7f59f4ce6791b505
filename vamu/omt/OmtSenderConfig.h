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
    // - Peers count by address group: one IPv4 address, or one IPv6 /64 (a host may use any
    //   address of its /64). At most maxConnections connections hold a place, and at most
    //   maxConnectionsPerAddress of them come from one group.
    // - A receiver of video or audio that, over readingWindowMs, took under half of the
    //   frames or of the bytes it was offered does not read. Bytes count as taken once the
    //   peer acknowledged them, so a trickle does not pass for reading. One that keeps up
    //   always does, and one watched for less than a window is not judged yet.
    // - A connection that finds no place (the table or its group's share is full) is taken
    //   on trial, in one of a few extra places; when those are taken too, the oldest trial of
    //   the group holding the most trials goes. It keeps a place only by asking for
    //   something soon:
    //   - for video or audio: it takes the place of a connection that has no video or audio,
    //     or of a receiver that does not read, or is closed. A receiver that takes and reads
    //     pictures or sound never loses its place.
    //   - for anything else (metadata, tally, quality): it takes the place of an idle
    //     connection, one that has asked for nothing for idleLimitMs and has no video or
    //     audio, or of a receiver that does not read; with none, it is closed.
    //   - for nothing at all within a short trial: it is closed.
    // - Places are given up by the group with the most connections first, and there by the
    //   connection that asked for something the longest ago.
    // - A group that lost a place for not reading pushes out no receiver for not reading for
    //   readingWindowMs: one cut that comes straight back would cut the next, and that one
    //   the next, until every place were held by one too new to be judged.
    // So a mixer always gets in while places are held for less than pictures or sound, or by
    // receivers that do not read them, and holders that come back as soon as they are cut
    // only compete among themselves. A quiet tally-only client keeps its place until the
    // table is full and it is the idlest there.
    int maxConnections = 256;
    int maxConnectionsPerAddress = 32;
    int idleLimitMs = 10000;
    // A connection that has asked for nothing (no subscription, tally or setting) within
    // this long is closed, and so is one that leaves a started frame unfinished this long.
    int silentLimitMs = 15000;
    int readingWindowMs = 4000;
};

} // namespace vamu::omt
