#pragma once

#include "OrvaVersion.h"

namespace orva::sender {

inline constexpr char kOrganizationName[] = "ORVA";
inline constexpr char kOrganizationDomain[] = "orva.studio";
inline constexpr char kApplicationName[] = "RiradiDezuro";
inline constexpr const char *kApplicationVersion = orva::kVersion;
inline constexpr char kProductName[] = "ORVA Riradi Dezuro";

// Must run before the application object exists: the settings store and the version
// option are derived from it.
void applyApplicationIdentity();

} // namespace orva::sender
