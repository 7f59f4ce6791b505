/*
 * Keeps one table of peers and decides by counting which hold places, which wait on trial and
 * which must go. arrive() adds a peer, the reporting calls record its times and reading, and
 * settle() turns a trial into a place, a swap or a refusal. Decisions are only returned: a peer
 * named in one stays in the table until leave() is called for it, so it can turn up in later
 * answers too. Where an id is returned, 0 means nobody.
 */
#include "vamu/omt/AdmissionPolicy.h"

#include <algorithm>

namespace vamu::omt {

AdmissionPolicy::AdmissionPolicy(Limits limits)
    : m_limits(limits)
{
}

AdmissionPolicy::Occupancy AdmissionPolicy::occupancy(const AddressGroup &group) const
{
    Occupancy taken;
    for (const Peer &peer : m_peers) {
        // Trials hold no place; counting them would let waiting peers use up the limits.
        if (peer.onTrial)
            continue;
        ++taken.total;
        if (peer.group == group)
            ++taken.fromGroup;
    }
    return taken;
}

AdmissionPolicy::Arrival AdmissionPolicy::arrive(PeerId id, const AddressGroup &group, qint64 nowMs)
{
    Peer peer;
    peer.group = group;
    peer.acceptedMs = peer.lastHeardMs = peer.lastUsefulMs = nowMs;
    peer.meter = ReadingMeter(m_limits.readingWindowMs);
    // Counted before the insertion below, so the newcomer is not in it: with maxConnections 256
    // and its group not full, the 256th arrival sees 255 and gets a place, while the 257th sees
    // 256 and goes on trial.
    const Occupancy taken = occupancy(group);
    peer.onTrial = taken.total >= m_limits.maxConnections || taken.fromGroup >= m_limits.maxPerGroup;
    Arrival arrival;
    arrival.onTrial = peer.onTrial;
    // Also runs before the insertion, so the arriving peer cannot be picked to give way to itself.
    if (peer.onTrial)
        arrival.givesWay = trialToGiveWay(group);
    m_peers.insert(id, std::move(peer));
    return arrival;
}

AdmissionPolicy::PeerId AdmissionPolicy::trialToGiveWay(const AddressGroup &arriving) const
{
    QHash<AddressGroup, int> perGroup;
    int onTrial = 0;
    for (const Peer &peer : m_peers) {
        if (peer.onTrial) {
            ++onTrial;
            ++perGroup[peer.group];
        }
    }
    if (onTrial < m_limits.trialPlaces)
        return 0;
    // The arriving one counts for its group, so a group that floods the trial places only
    // pushes out its own.
    ++perGroup[arriving];
    PeerId chosen = 0;
    const Peer *chosenPeer = nullptr;
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it) {
        const Peer &peer = it.value();
        if (!peer.onTrial)
            continue;
        if (chosenPeer) {
            const int count = perGroup.value(peer.group);
            const int chosenCount = perGroup.value(chosenPeer->group);
            // The most crowded group loses and, between equal counts, the earliest accepted. With
            // 40 trials from A and 24 from B, an arrival from B makes B 25, so A's oldest goes.
            if (count < chosenCount || (count == chosenCount && peer.acceptedMs >= chosenPeer->acceptedMs))
                continue;
        }
        chosen = it.key();
        chosenPeer = &peer;
    }
    return chosen;
}

void AdmissionPolicy::leave(PeerId id)
{
    m_peers.remove(id);
}

void AdmissionPolicy::heard(PeerId id, qint64 nowMs)
{
    // lastUsefulMs stays as it was: frames that ask for nothing do not put off the idle limit in
    // placeToGiveUp().
    if (const auto it = m_peers.find(id); it != m_peers.end())
        it->lastHeardMs = nowMs;
}

void AdmissionPolicy::asked(PeerId id, bool takesMedia, qint64 nowMs)
{
    const auto it = m_peers.find(id);
    if (it == m_peers.end())
        return;
    it->spoke = true;
    it->lastHeardMs = it->lastUsefulMs = nowMs;
    // Started once only, so repeated requests leave a measurement already running untouched.
    if (takesMedia && !it->meter.started())
        it->meter.start(nowMs);
    it->takesMedia = takesMedia;
}

void AdmissionPolicy::frameUnfinished(PeerId id, bool waiting, qint64 nowMs)
{
    const auto it = m_peers.find(id);
    if (it == m_peers.end())
        return;
    // Only the first report of a wait sets the time and later ones keep it, so a frame trickling
    // in piece by piece still runs into the limit in due().
    if (!waiting)
        it->unfinishedSinceMs = -1;
    else if (it->unfinishedSinceMs < 0)
        it->unfinishedSinceMs = nowMs;
}

void AdmissionPolicy::offered(PeerId id, qint64 bytes, bool written, qint64 nowMs)
{
    if (const auto it = m_peers.find(id); it != m_peers.end())
        it->meter.offered(nowMs, bytes, written);
}

void AdmissionPolicy::acknowledged(PeerId id, qint64 totalBytes, qint64 nowMs)
{
    if (const auto it = m_peers.find(id); it != m_peers.end())
        it->meter.acknowledged(nowMs, totalBytes);
}

bool AdmissionPolicy::onTrial(PeerId id) const
{
    const auto it = m_peers.constFind(id);
    return it != m_peers.cend() && it->onTrial;
}

bool AdmissionPolicy::settlesNow(PeerId id) const
{
    const auto it = m_peers.constFind(id);
    return it != m_peers.cend() && it->onTrial && it->takesMedia;
}

bool AdmissionPolicy::coolingDown(const AddressGroup &group, qint64 nowMs) const
{
    const auto it = m_lostForNotReadingMs.constFind(group);
    return it != m_lostForNotReadingMs.cend() && nowMs - *it < m_limits.readingWindowMs;
}

AdmissionPolicy::Verdict AdmissionPolicy::settle(PeerId id, qint64 nowMs)
{
    Verdict verdict;
    const auto it = m_peers.find(id);
    // An unknown id, or a peer already holding a place, gets the default verdict, Admitted, with
    // nothing changed.
    if (it == m_peers.end() || !it->onTrial)
        return verdict;
    Peer &newcomer = *it;
    if (!newcomer.spoke) {
        verdict.kind = Verdict::Kind::Refused;
        verdict.why = QStringLiteral("no place free and it asked for nothing");
        return verdict;
    }
    const Occupancy taken = occupancy(newcomer.group);
    const bool groupFull = taken.fromGroup >= m_limits.maxPerGroup;
    if (taken.total < m_limits.maxConnections && !groupFull) {
        newcomer.onTrial = false;
        return verdict;
    }
    // With the group full, only one of its own may make room; a victim from elsewhere would leave
    // the group over its limit.
    const PeerId victim = placeToGiveUp(id, newcomer, groupFull, nowMs);
    if (!victim) {
        verdict.kind = Verdict::Kind::Refused;
        verdict.why =
            groupFull ? QStringLiteral("already %1 open from %2").arg(taken.fromGroup).arg(newcomer.group.toString())
                      : QStringLiteral("already %1 open (the most allowed)").arg(taken.total);
        if (coolingDown(newcomer.group, nowMs))
            verdict.why += QStringLiteral(", and its group lost a place for not reading lately");
        return verdict;
    }
    const Peer &lost = m_peers[victim];
    // placeToGiveUp() picks a peer that takes media only when its meter says it is behind, so this
    // test is enough to tell a loss for not reading. Expired entries are cleared first, which
    // keeps old groups from piling up.
    if (lost.takesMedia) {
        for (auto cooled = m_lostForNotReadingMs.begin(); cooled != m_lostForNotReadingMs.end();)
            cooled = nowMs - *cooled >= m_limits.readingWindowMs ? m_lostForNotReadingMs.erase(cooled) : ++cooled;
        m_lostForNotReadingMs.insert(lost.group, nowMs);
    }
    // Newcomer and victim both count as holders until leave() is called for the victim: a table
    // full at 256 reads 257 until then.
    newcomer.onTrial = false;
    verdict.kind = Verdict::Kind::TakesPlaceOf;
    verdict.victim = victim;
    return verdict;
}

AdmissionPolicy::PeerId AdmissionPolicy::placeToGiveUp(PeerId newcomerId, const Peer &newcomer, bool sameGroupOnly,
                                                       qint64 nowMs) const
{
    QHash<AddressGroup, int> perGroup;
    for (const Peer &peer : m_peers) {
        if (!peer.onTrial)
            ++perGroup[peer.group];
    }
    const bool mayPushOutNonReaders = !coolingDown(newcomer.group, nowMs);
    PeerId chosen = 0;
    const Peer *chosenPeer = nullptr;
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it) {
        const Peer &peer = it.value();
        if (peer.onTrial || it.key() == newcomerId || (sameGroupOnly && peer.group != newcomer.group))
            continue;
        // A media taker gives way only if it is behind and the newcomer's group is not cooling
        // down. Any other peer gives way at once to a newcomer taking media, or to one without
        // media after idleMs: with 10000 and a last request at 5000, from 15000 on.
        const bool gives = peer.takesMedia ? mayPushOutNonReaders && peer.meter.behind(nowMs)
                                           : newcomer.takesMedia || nowMs - peer.lastUsefulMs >= m_limits.idleMs;
        if (!gives)
            continue;
        if (chosenPeer) {
            const int count = perGroup.value(peer.group);
            const int chosenCount = perGroup.value(chosenPeer->group);
            // perGroup counts all holders, not just those able to give way, so among the
            // candidates the one from the largest group goes; between equals, the one longest
            // without a request.
            if (count < chosenCount || (count == chosenCount && peer.lastUsefulMs >= chosenPeer->lastUsefulMs))
                continue;
        }
        chosen = it.key();
        chosenPeer = &peer;
    }
    return chosen;
}

std::vector<AdmissionPolicy::Due> AdmissionPolicy::due(qint64 nowMs) const
{
    const qint64 silent = m_limits.silentMs;
    // The defaults give min(15000, 1000) = 1000; as the test below is strict, a trial accepted at
    // 0 is due from 1001.
    const qint64 trial = std::min<qint64>(silent, m_limits.trialMs);
    std::vector<Due> list;
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it) {
        const Peer &peer = it.value();
        if (peer.onTrial && nowMs - peer.acceptedMs > trial)
            list.push_back({it.key(), Due::Kind::TrialOver, QString()});
        else if (peer.unfinishedSinceMs >= 0 && nowMs - peer.unfinishedSinceMs > silent)
            list.push_back({it.key(), Due::Kind::Drop,
                            QStringLiteral("frame left unfinished for %1 ms").arg(nowMs - peer.unfinishedSinceMs)});
        else if (!peer.spoke && nowMs - peer.lastHeardMs > silent)
            list.push_back(
                {it.key(), Due::Kind::Drop,
                 QStringLiteral("silent for %1 ms without asking for anything").arg(nowMs - peer.lastHeardMs)});
    }
    // Nothing is removed here, so a peer is listed again on later calls until the caller acts on
    // it. One that has asked for something is not dropped for silence alone.
    return list;
}

} // namespace vamu::omt
