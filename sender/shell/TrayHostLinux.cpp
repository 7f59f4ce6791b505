#include "sender/shell/TrayHost.h"

#include "sender/shell/TrayHostWatch.h"

namespace orva::sender {

TrayHost *watchTrayHost(QObject *parent)
{
    return new TrayHostWatch(QDBusConnection::sessionBus(), parent);
}

} // namespace orva::sender
