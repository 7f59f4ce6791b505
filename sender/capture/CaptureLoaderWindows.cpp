#include "sender/capture/CaptureLoader.h"

#include "sender/capture/PatternCapture.h"
#include "sender/capture/windows/DesktopCapture.h"

namespace orva::sender {

bool desktopChoosesTargets(bool)
{
    return false;
}

std::unique_ptr<CaptureSource> loadCaptureSource(bool testCardAsked, QSize testCardSize)
{
    if (testCardAsked) {
        qInfo("ORVA Riradi Dezuro: sending the test card as asked");
        return std::make_unique<PatternCapture>(testCardSize);
    }
    qInfo("ORVA Riradi Dezuro: capturing the Windows desktop");
    return std::make_unique<DesktopCapture>();
}

} // namespace orva::sender
