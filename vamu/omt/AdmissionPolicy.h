#pragma once

#include "vamu/omt/AddressGroup.h"
#include "vamu/omt/ReadingMeter.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace vamu::omt {

// Who keeps a place among the receivers of one sender, decided from what the connections
// did and when, never from the sockets themselves: the caller reports each fact and carries
// out each decision. Times are milliseconds on one steady clock of the caller's.
// The rules are set out beside the limits in OmtSenderConfig.
class AdmissionPolicy
{
public:
    using PeerId = quint64;

    struct Limits
    {
        int maxConnections = 256;
        int maxPerGroup = 32;
        // Connections that found no place wait for their first request; few, so a flood of
        // them holds few descriptors, and briefly, so a mixer's request decides at once.
        int trialPlaces = 64;
        int trialMs = 1000;
        int idleMs = 10000;
        int silentMs = 15000;
        int readingWindowMs = 4000;
    };

    // What a connection just accepted becomes: a holder of a place, or a connection on trial.
    // When the trial places are all taken, `givesWay` is the trial that must go for it.
    struct Arrival
    {
        bool onTrial = false;
        PeerId givesWay = 0;
    };

    // What becomes of a connection on trial.
    struct Verdict
    {
        enum class Kind { Admitted, TakesPlaceOf, Refused };
        Kind kind = Kind::Admitted;
        PeerId victim = 0; // with TakesPlaceOf
        QString why;       // with Refused
    };

    // A connection whose time is up: dropped for the reason, or its trial is over and
    // settle() decides.
    struct Due
    {
        enum class Kind { Drop, TrialOver };
        PeerId id = 0;
        Kind kind = Kind::Drop;
        QString why;
    };

    explicit AdmissionPolicy(Limits limits);

    // Ids are the caller's, never 0, each used once.
    Arrival arrive(PeerId id, const AddressGroup &group, qint64 nowMs);
    void leave(PeerId id);

    // A complete frame came from it.
    void heard(PeerId id, qint64 nowMs);
    // It asked for something we act on; takesMedia: it now takes video or audio.
    void asked(PeerId id, bool takesMedia, qint64 nowMs);
    // Part of a frame from it waits for the rest, or none does.
    void frameUnfinished(PeerId id, bool waiting, qint64 nowMs);
    // A video or audio frame it was due, and whether it was written to it or held back.
    void offered(PeerId id, qint64 bytes, bool written, qint64 nowMs);
    // All the bytes its side has taken off the connection so far.
    void acknowledged(PeerId id, qint64 totalBytes, qint64 nowMs);

    bool onTrial(PeerId id) const;
    // A connection on trial that asked for pictures or sound is settled at once.
    bool settlesNow(PeerId id) const;
    // Decides a connection on trial; one admitted (in its own right or in a victim's place)
    // holds a place from now on.
    Verdict settle(PeerId id, qint64 nowMs);
    std::vector<Due> due(qint64 nowMs) const;

private:
    struct Peer
    {
        AddressGroup group;
        bool onTrial = false;
        bool spoke = false;
        bool takesMedia = false;
        qint64 acceptedMs = 0;
        qint64 lastHeardMs = 0;
        qint64 lastUsefulMs = 0;
        qint64 unfinishedSinceMs = -1;
        ReadingMeter meter;
    };

    struct Occupancy
    {
        int total = 0;     // connections holding a place
        int fromGroup = 0; // of them, from one address group
    };

    Occupancy occupancy(const AddressGroup &group) const;
    PeerId trialToGiveWay(const AddressGroup &arriving) const;
    PeerId placeToGiveUp(PeerId newcomerId, const Peer &newcomer, bool sameGroupOnly, qint64 nowMs) const;
    bool coolingDown(const AddressGroup &group, qint64 nowMs) const;

    Limits m_limits;
    QHash<PeerId, Peer> m_peers;
    // Groups that lately lost a place for not reading, and when: their next receivers do not
    // push out others who do not read, or one that comes straight back would push out the
    // next, and that one the next, until nobody had been watched long enough to be judged.
    QHash<AddressGroup, qint64> m_lostForNotReadingMs;
};

} // namespace vamu::omt
