#pragma once

#include "OrvaVersion.h"

namespace orva::sender {

inline constexpr char kOrganizationName[] = "ORVA";
inline constexpr char kOrganizationDomain[] = "orva.studio";
inline constexpr char kApplicationName[] = "RiradiDezuro";
inline constexpr const char *kApplicationVersion = orva::kVersion;
inline constexpr char kProductName[] = "ORVA Riradi Dezuro";

// The desktop's one name for the program: the menu entry's file name (without
// ".desktop"), the icon in the hicolor theme, the AppStream id and the Wayland app id.
// The build reads it from this line to name the files it installs, so it stays here.
inline constexpr char kApplicationId[] = "studio.orva.RiradiDezuro";

// Must run before the application object exists: the settings store and the version
// option are derived from it, and the desktop matches the first window by the names.
void applyApplicationIdentity();

} // namespace orva::sender
