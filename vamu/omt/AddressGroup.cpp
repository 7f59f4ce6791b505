/*
 * Packs an address into a family flag and a 64-bit number, most significant byte first, and
 * unpacks it again for display.
 */
#include "vamu/omt/AddressGroup.h"

namespace vamu::omt {

AddressGroup AddressGroup::of(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return AddressGroup(false, v4);
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    quint64 prefix = 0;
    for (int i = 0; i < 8; ++i)
        prefix = (prefix << 8) | v6[i];
    return AddressGroup(true, prefix);
}

QString AddressGroup::toString() const
{
    if (!m_ipv6)
        return QHostAddress(quint32(m_bits)).toString();
    Q_IPV6ADDR v6{};
    // Undoes the packing: byte 0 comes from shift 56, byte 7 from shift 0.
    for (int i = 0; i < 8; ++i)
        v6[i] = quint8(m_bits >> (56 - 8 * i));
    return QHostAddress(v6).toString() + QStringLiteral("/64");
}

} // namespace vamu::omt
