#pragma once

#include <QString>

namespace orva::sender {

// False for titles no one would pick from a list: blank ones, and placeholders made of a
// window handle ("Window 0x1A2B").
bool isListedWindowTitle(const QString &title);

} // namespace orva::sender
