#pragma once
// For a test that never reads what its windowless view drew. The recording device keeps
// every draw (its vertices and every state, some kilobytes each) until it is told otherwise,
// so a test that plays the demo's minutes frame by frame piled up gigabytes of draws that
// nobody read, and most of its time went to growing that pile. Its devices count the draws
// and keep none.
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"

namespace testsupport {

inline void keepNoDraws(ScriptedView& script) {
    script.prepareDevice = [](platform::RecordingRenderDevice& device, int) { device.setKeepDraws(false); };
}

} // namespace testsupport
