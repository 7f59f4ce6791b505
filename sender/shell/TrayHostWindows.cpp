#include "sender/shell/TrayHost.h"

namespace orva::sender {

namespace {

// The taskbar's notification area is part of the shell and there whenever a user is signed in.
// When Explorer restarts, Qt itself docks the icon again (the TaskbarCreated message).
class TaskbarNotificationArea final : public TrayHost
{
public:
    using TrayHost::TrayHost;

    bool isPresent() const override { return true; }
};

} // namespace

TrayHost *watchTrayHost(QObject *parent)
{
    return new TaskbarNotificationArea(parent);
}

} // namespace orva::sender
