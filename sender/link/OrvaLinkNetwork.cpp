// How this PC can be reached: the network kind, its private addresses and the probe.
#include "sender/link/OrvaLink.h"

#include "sender/link/InterfaceScan.h"
#include "sender/link/ProbeServer.h"

namespace orva::sender {

void OrvaLink::refreshNetwork()
{
    QStringList addresses;
    QString kind;
    if (!m_config.fixedAddresses.isEmpty()) {
        addresses = m_config.fixedAddresses;
        kind = QStringLiteral("ethernet");
    } else {
        addresses = selectLanAddresses(systemInterfaces(), &kind);
    }
    if (addresses != m_reportedAddresses || kind != m_networkKind) {
        m_reportedAddresses = addresses;
        m_networkKind = kind;
        // The probe follows the report: it listens where the mixer is told to look.
        if (m_probe && m_probe->isListening() && m_probe->addresses() != probeAddresses())
            closeProbe();
        emit changed();
        scheduleStateReport();
    }
    if (isPaired() && m_socket && !probeListening())
        startProbe();
}

QList<QHostAddress> OrvaLink::probeAddresses() const
{
    // Listening on every interface would open the probe to public networks too; only an
    // address the user chose, or the private ones the report names, are reachable by intent.
    const QHostAddress &bind = m_config.bindAddress;
    if (bind != QHostAddress(QHostAddress::AnyIPv4) && bind != QHostAddress(QHostAddress::Any)
        && bind != QHostAddress(QHostAddress::AnyIPv6))
        return {bind};
    QList<QHostAddress> addresses;
    for (const QString &text : m_reportedAddresses) {
        const QHostAddress address(text);
        if (!address.isNull())
            addresses.append(address);
    }
    return addresses;
}

void OrvaLink::startProbe()
{
    if (!m_probe)
        m_probe = new ProbeServer(this);
    if (m_probe->isListening())
        return;
    const QList<QHostAddress> addresses = probeAddresses();
    if (addresses.isEmpty())
        return; // nothing reported: the state says "probe": null until the network comes
    QString error;
    if (!m_probe->listen(addresses, m_config.probeHighestPort, m_config.probeLowestPort, &error))
        qWarning("ORVA Riradi Dezuro: no probe port (%s)", qPrintable(error));
}

void OrvaLink::closeProbe()
{
    if (m_probe)
        m_probe->close();
}

bool OrvaLink::probeListening() const
{
    return m_probe && m_probe->isListening() && m_probe->port() != 0;
}

} // namespace orva::sender
