#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace vamu::omt {

// The peers that count as one when places are shared out: one IPv4 address, or one IPv6 /64.
// A host is handed a whole /64 and may speak from any address in it, so counting IPv6 peers
// one by one would let one host hold any number of places. IPv4-mapped IPv6 addresses are
// the IPv4 peers they stand for.
class AddressGroup
{
public:
    AddressGroup() = default;
    static AddressGroup of(const QHostAddress &address);

    // "192.0.2.7", or "2001:db8:1:2::/64".
    QString toString() const;

    friend bool operator==(const AddressGroup &, const AddressGroup &) = default;
    friend size_t qHash(const AddressGroup &group, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, group.m_ipv6, group.m_bits);
    }

private:
    AddressGroup(bool ipv6, quint64 bits)
        : m_ipv6(ipv6)
        , m_bits(bits)
    {
    }

    bool m_ipv6 = false;
    // The IPv4 address, or the upper 64 bits of the IPv6 one.
    quint64 m_bits = 0;
};

} // namespace vamu::omt
