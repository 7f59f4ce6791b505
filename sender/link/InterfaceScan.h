#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

namespace orva::sender {

// What the scan needs to know of one network interface; a plain record so that the
// ordering rules can be checked with made-up adapters.
struct InterfaceDescription
{
    QString name;      // system name (eth0, wlan0, docker0)
    QString humanName; // human-readable name
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
    QList<QHostAddress> addresses;
};

QList<InterfaceDescription> systemInterfaces();

// Up to four private IPv4 addresses, physical adapters first, and the kind of the best
// one ("ethernet", "wifi", "other", or "none" when there is none).
QStringList selectLanAddresses(const QList<InterfaceDescription> &interfaces, QString *kind);

} // namespace orva::sender
