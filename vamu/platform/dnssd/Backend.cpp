/*
 * Defines the interface's destructor out of line, for deletion through the base.
 */
#include "vamu/platform/dnssd/Backend.h"

namespace vamu::platform::dnssd {

Backend::~Backend() = default;

} // namespace vamu::platform::dnssd
