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
        emit changed();
        scheduleStateReport();
    }
    if (isPaired() && m_socket && !probeListening())
        startProbe();
}

void OrvaLink::startProbe()
{
    if (!m_probe)
        m_probe = new ProbeServer(this);
    if (m_probe->isListening())
        return;
    QString error;
    if (!m_probe->listen(m_config.bindAddress, m_config.probeHighestPort, m_config.probeLowestPort, &error))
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
