#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

namespace orva::sender {

enum class CaptureKind : int { Display = 0, Window = 1, Region = 2 };

// What to capture. `display` also names the screen of a region and feeds the default
// source name; `region` is in that screen's pixels and null for the other kinds.
struct CaptureTarget
{
    CaptureKind kind = CaptureKind::Display;
    int display = 0;
    QString window;
    QRect region;
    // For `Display` and `Region`: which monitor `display` named when it was chosen (its
    // RandR name and its place on the screen, in device pixels). A monitor list that
    // changed never leads to another monitor's pixels: the capture looks for this one.
    // Empty for a target stored before monitors were remembered.
    QString monitor;
    QRect monitorGeometry;
};

// One picture. There is no platform video frame on this platform: every source hands
// over a 32-bit image (shared, so copies are cheap).
struct CapturedFrame
{
    QImage image;
    qint64 timestampNs = 0;

    bool hasPicture() const { return !image.isNull(); }
};

using FrameCallback = std::function<void(const CapturedFrame &)>;
// Planar 32-bit float: `frames` samples of channel 0, then of channel 1, and so on.
using AudioCallback = std::function<void(const float *samples, int channels, int frames, int sampleRate)>;

} // namespace orva::sender
