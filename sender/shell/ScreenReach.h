#pragma once

#include <QString>

namespace orva::sender {

// Why this session has no screen whose targets could be listed, for a terminal command that
// runs before the application object exists; empty when it has one.
QString unreachableScreenReason();

} // namespace orva::sender
