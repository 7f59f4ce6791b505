// Prints what the interface scan sees on this machine, as one JSON object: each interface
// with the kernel's facts, then the addresses and kind the link would report. The namespace
// test runs it inside a network namespace of its own making.
#include "sender/link/InterfaceScan.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace orva::sender;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<InterfaceDescription> interfaces = systemInterfaces();
    QJsonArray described;
    for (const InterfaceDescription &interface : interfaces) {
        described.append(QJsonObject{
            {QStringLiteral("name"), interface.name},
            {QStringLiteral("known"), interface.kernel.known},
            {QStringLiteral("wireless"), interface.kernel.wireless},
            {QStringLiteral("bridge"), interface.kernel.bridge},
            {QStringLiteral("virtual"), interface.kernel.virtualDevice},
            {QStringLiteral("type"), interface.kernel.arpType},
        });
    }
    QString kind;
    const QStringList addresses = selectLanAddresses(interfaces, &kind);
    const QJsonObject report{
        {QStringLiteral("interfaces"), described},
        {QStringLiteral("addresses"), QJsonArray::fromStringList(addresses)},
        {QStringLiteral("kind"), kind},
    };
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
