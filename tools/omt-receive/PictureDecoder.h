#pragma once

#include "vamu/omt/OmtFrame.h"

#include <QImage>
#include <QString>

namespace vamu::omt::receive {

// Turns one received video frame into a picture: the full picture, or the 1/8 preview when
// the frame carries only the preview part. A null image means failure; error says why.
QImage decodeVideoFrame(const OmtFrame &frame, QString *error);

} // namespace vamu::omt::receive
