/*
 * Builds a layout-check frame from the view's last drawn frame (size, draw list, tooltip
 * placement) and joins every fault's description, one per line; the view measures each text.
 */
#include "support/LayoutFaults.h"

#include "graphics/GuiLayoutCheck.h"
#include "graphics/View.h"

namespace testsupport {

std::string layoutFaults(const View& view) {
    guilayout::Frame frame{view.width(), view.height(), view.lastFrameDrawList(), {}};
    frame.tooltipForControl = view.lastFrameTooltipControl(frame.tooltipControl);
    frame.tooltipClearOf = view.lastFrameTooltipClearOf();
    std::string out;
    for (const guilayout::Fault& fault :
         guilayout::checkFrame(frame, [&view](const GuiDrawCommand& c) { return view.measureTextForLayout(c); }))
        out += fault.describe() + "\n";
    return out;
}

}  // namespace testsupport
