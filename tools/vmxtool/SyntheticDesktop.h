#pragma once

#include <cstdint>
#include <vector>

namespace vmxtool {

// A deterministic desktop-like BGRA picture (opaque): wallpaper gradient, windows with title bars
// and lines of pseudo-text, a photo-like panel and a task bar. Stride 4 x width.
std::vector<uint8_t> syntheticDesktop(int width, int height);

} // namespace vmxtool
