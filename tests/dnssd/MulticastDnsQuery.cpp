/*
 * Builds a one-question DNS packet by hand, multicasts it over the loopback interface and reads
 * the TXT strings out of the first reply that fits. The append helpers write the query in network
 * byte order; the parser walks the reply by offset, past the questions and on through the answers.
 * The caller supplies the socket and keeps it.
 */
#include "tests/dnssd/MulticastDnsQuery.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace orva::testing {

namespace {

constexpr quint16 kTypeTxt = 16;
constexpr quint16 kClassIn = 1;
// Sent in the query and compared with the reply, so unrelated datagrams on the socket are passed
// over.
constexpr quint16 kQueryId = 0x4f52;

// Writes a length byte before each label and a zero byte after the last. An empty label would
// therefore end the name early.
void appendName(QByteArray &packet, const QByteArrayList &labels)
{
    for (const QByteArray &label : labels) {
        packet.append(char(label.size()));
        packet.append(label);
    }
    packet.append('\0');
}

void appendU16(QByteArray &packet, quint16 value)
{
    packet.append(char(value >> 8));
    packet.append(char(value & 0xff));
}

quint16 readU16(const QByteArray &packet, qsizetype at)
{
    return qFromBigEndian<quint16>(packet.constData() + at);
}

// Skips a possibly compressed name; -1 when it runs off the end.
qsizetype skipName(const QByteArray &packet, qsizetype at)
{
    while (at < packet.size()) {
        const auto length = quint8(packet.at(at));
        if (length == 0)
            return at + 1;
        // Two set top bits mark a compression pointer. It takes two bytes and ends the name, so
        // the target need not be followed just to get past it.
        if ((length & 0xc0) == 0xc0)
            return at + 2;
        at += 1 + length;
    }
    return -1;
}

std::optional<QByteArrayList> txtStrings(const QByteArray &packet)
{
    // The fixed DNS header is 12 bytes, which also makes the two counts below readable.
    if (packet.size() < 12 || readU16(packet, 0) != kQueryId)
        return std::nullopt;
    const int questions = readU16(packet, 4);
    const int answers = readU16(packet, 6);
    qsizetype at = 12;
    for (int i = 0; i < questions && at >= 0; ++i)
        at = skipName(packet, at) + 4;
    for (int i = 0; i < answers && at >= 0; ++i) {
        at = skipName(packet, at);
        // Ten fixed bytes follow the name: type (2), class (2), TTL (4) and data length (2), hence
        // the length at offset 8.
        if (at < 0 || at + 10 > packet.size())
            return std::nullopt;
        const quint16 type = readU16(packet, at);
        const quint16 length = readU16(packet, at + 8);
        at += 10;
        if (at + length > packet.size())
            return std::nullopt;
        if (type == kTypeTxt) {
            QByteArrayList strings;
            for (qsizetype p = at; p < at + length;) {
                const auto size = quint8(packet.at(p));
                // Zero-length strings are left out, so a TXT record holding just one of them gives
                // an empty list, not nullopt.
                if (size > 0)
                    strings.append(packet.mid(p + 1, size));
                p += 1 + size;
            }
            return strings;
        }
        at += length;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArrayList> queryTxtRecord(int udpSocket, const QString &instance, const QString &serviceType,
                                             int timeoutMs)
{
    QByteArray query;
    appendU16(query, kQueryId);
    appendU16(query, 0); // flags: standard query
    appendU16(query, 1); // one question
    appendU16(query, 0);
    appendU16(query, 0);
    appendU16(query, 0);
    QByteArrayList labels{instance.toUtf8()};
    // Only the service type is split at dots. The instance stays one label even when it contains a
    // dot, so "_omt._tcp" gives four labels in all with the instance and "local".
    labels += serviceType.toUtf8().split('.');
    labels.append("local");
    appendName(query, labels);
    appendU16(query, kTypeTxt);
    appendU16(query, kClassIn);

    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    ::setsockopt(udpSocket, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(5353);
    group.sin_addr.s_addr = inet_addr("224.0.0.251");
    if (::sendto(udpSocket, query.constData(), size_t(query.size()), 0, reinterpret_cast<const sockaddr *>(&group),
                 sizeof group)
        < 0)
        return std::nullopt;

    // Sent from a port other than 5353, the query gets a direct answer to that port.
    pollfd waiting{udpSocket, POLLIN, 0};
    while (::poll(&waiting, 1, timeoutMs) > 0) {
        QByteArray answer(9000, '\0');
        const ssize_t size = ::recv(udpSocket, answer.data(), size_t(answer.size()), 0);
        if (size <= 0)
            return std::nullopt;
        answer.truncate(size);
        // A datagram that does not parse as the wanted reply is dropped and the wait goes on.
        if (auto strings = txtStrings(answer))
            return strings;
    }
    return std::nullopt;
}

} // namespace orva::testing
