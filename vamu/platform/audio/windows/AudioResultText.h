#pragma once

#include <QString>

namespace vamu::platform {

// A failed audio call as the user reads it: what it means in words (the audio system's own
// codes in the program's words, the rest in the system's), with the code beside them.
QString audioResultText(long result);

// Failures after which this stream gives nothing more: the device went away or changed,
// or the audio service stopped. A new stream is opened for them.
bool endsTheStream(long result);

} // namespace vamu::platform
