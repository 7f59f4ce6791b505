/*
 * Reads the launcher's two values from the environment and keeps each one only if it passes the
 * check that the hand-over between starts also uses.
 */
#include "sender/shell/StartupActivation.h"

#include <algorithm>

namespace orva::sender {

StartupActivation StartupActivation::fromEnvironment()
{
    StartupActivation activation;
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (isAcceptable(startupId))
        activation.startupId = startupId;
    if (isAcceptable(token))
        activation.activationToken = token;
    return activation;
}

// A space would split the field and a line end would cut short the "show" request that carries it,
// so neither passes; 200 bytes are accepted, 201 are not.
bool StartupActivation::isAcceptable(const QByteArray &value)
{
    return !value.isEmpty() && value.size() <= kMaxLength
           && std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace orva::sender
