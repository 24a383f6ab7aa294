#pragma once
// The layout check's faults of the view's last drawn frame, one a line; empty when every text
// is readable where it was drawn. The frame's pixels are not read: a text's background is the
// last opaque rectangle drawn under it (the play driver's check-layout reads the pixels).
#include <string>

class View;

namespace testsupport {

std::string layoutFaults(const View& view);

}  // namespace testsupport
