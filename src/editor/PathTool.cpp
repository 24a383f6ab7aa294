// The path-node tool: the permanent nodes in view as yellow squares with their links, a
// preview of the links a new node at the mouse would get, a click on a node removing it and
// a click elsewhere adding one. Which nodes link is the path finder's business; the tool only
// draws what it reports.
#include "editor/PathTool.h"

#include <cstdint>

#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "graphics/View.h"
#include "platform/VectorMath.h"
#include "world/PathFinder.h"
#include "world/World.h"

namespace {

constexpr int kPathToolFont = 0;
constexpr uint32_t kPathToolNode = editorpalette::kYellow;
constexpr uint32_t kPathToolLink = editorpalette::kHalfRed;
// Pixels.
constexpr float kPathToolHelpWidth = 150.0f;
constexpr float kPathToolHelpTextInset = 140.0f;
constexpr float kPathToolHelpHeight = 60.0f;
constexpr float kPathToolNodeHalf = 7.0f;
constexpr float kPathToolNodeInner = 6.0f;
constexpr float kPathToolLinkWidth = 0.0f;  // a hairline (a width is a fraction of the screen)
constexpr const char* kPathToolHelp = "AI Pathfinding tool.\nClick ground to add node. Click node to remove it.";

bool pathNodeInView(const PathNode& node) {
    return !(node.x < CameraBounds.minX || node.x > CameraBounds.maxX || node.y < CameraBounds.minY ||
             node.y > CameraBounds.maxY);
}

} // namespace

void showPathTool(Editor& editor, float y) {
    View* view = editor.view;
    World* world = editor.world;
    if (!view || !world) return;
    PathFinder& paths = world->pathFinder;
    const float w = static_cast<float>(view->width());
    const float h = static_cast<float>(view->height());
    if (w <= 0.0f || h <= 0.0f) return;

    // The ground point under the mouse.
    const vmath::Vector3 mouse =
        view->screenToWorld(static_cast<float>(view->mouseX), static_cast<float>(view->mouseY), 0.0f);

    // The preview: a temporary node at the mouse, linked as a new node there would be, so
    // that the nodes it would join list it among their links. No free temporary slot: no
    // preview.
    const int32_t slotsInUse = paths.used;
    PathNode* preview = paths.insertTemporaryNode(mouse.x, mouse.y);

    // The visible nodes, their links, and a click on one of them.
    // A press on the toolbar row above the ground (the tool's own button) is the toolbar's.
    bool pressTaken = view->getMouseY() < y;
    const float dx = kPathToolNodeHalf / w, dy = kPathToolNodeHalf / h;
    const float ix = kPathToolNodeInner / w, iy = kPathToolNodeInner / h;
    for (int32_t slot = 0; slot < slotsInUse && slot < static_cast<int32_t>(paths.nodes.size()); ++slot) {
        const PathNode& node = paths.nodes[static_cast<size_t>(slot)];
        if (node.isFree() || !pathNodeInView(node)) continue;
        const ScreenPoint s = view->worldToScreen(vmath::Vector3{node.x, node.y, 0.0f});
        const bool hovered = view->isMouseOver(s.x - dx, s.y - dy, s.x + dx, s.y + dy);
        view->drawRect(s.x - dx, s.y - dy, s.x + dx, s.y + dy, 0,
                       hovered ? editorpalette::kWhite : editorpalette::kBlack);
        view->drawRect(s.x - ix, s.y - iy, s.x + ix, s.y + iy, 0, kPathToolNode);
        if (hovered && !pressTaken && view->wasMousePressed()) {
            // The lowest slot under the mouse goes; its own link list stays as it was, so
            // its links are still drawn in this frame.
            pressTaken = true;
            view->clearMouseButtons();
            paths.removeNode(slot);
        }
        for (uint16_t i = 0; i < node.linkCount; ++i) {
            const PathNode* other = node.links[i];
            if (!other) continue;
            const ScreenPoint t = view->worldToScreen(vmath::Vector3{other->x, other->y, 0.0f});
            view->drawLine(s.x, s.y, t.x, t.y, kPathToolLink, kPathToolLinkWidth);
        }
    }

    // The preview lasts this frame only.
    if (preview) paths.removeTemporaryNode(preview);

    // The help box at the right edge, over the links that run under it.
    view->drawRect(1.0f - kPathToolHelpWidth / w, y, 1.0f, y + kPathToolHelpHeight / h, 0, editorpalette::kGrey);
    view->drawTextBox(1.0f - kPathToolHelpTextInset / w, y, 1.0f, y + kPathToolHelpHeight / h, kPathToolHelp,
                      kPathToolFont, editorpalette::kBlack);

    // A press on the ground adds a node there (the path finder refuses points outside the
    // map). The press stays for the editor's own mouse handling.
    if (!pressTaken && view->wasMousePressed()) paths.addNode(mouse.x, mouse.y);
}
