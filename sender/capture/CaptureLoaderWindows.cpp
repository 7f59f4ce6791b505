#include "sender/capture/CaptureLoader.h"

#include "sender/capture/PatternCapture.h"

namespace orva::sender {

std::unique_ptr<CaptureSource> loadCaptureSource(bool testCardAsked, QSize testCardSize)
{
    qInfo("ORVA Riradi Dezuro: %s", testCardAsked ? "sending the test card as asked"
                                                  : "no desktop capture in this build, sending the test card");
    return std::make_unique<PatternCapture>(testCardSize);
}

} // namespace orva::sender
