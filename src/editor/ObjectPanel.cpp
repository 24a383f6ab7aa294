// The object editor panel: the tab bar and the active tab (see ObjectPanel.h).
#include "editor/ObjectPanel.h"

#include <string>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "graphics/View.h"

namespace {

// Font index passed to every tab label on the bar.
constexpr int kObjectPanelFont = 0;

// One tab button's horizontal extent in pixels. show divides it by the view width to get screen
// fractions.
struct TabButton {
    const char* label;
    float left, right;  // pixels
};
// The array index is stored into `tab` on a click, so the order here must match
// kTabGraphics..kTabPhysics (0 to 3).
constexpr TabButton kObjectPanelTabs[] = {
    {"graphics", 10.0f, 70.0f}, {"anim", 70.0f, 110.0f}, {"script", 110.0f, 150.0f}, {"physics", 150.0f, 200.0f}};

}  // namespace

// Draws the bar, handles tab clicks, then runs only the active tab's frame below the bar. It works
// on the editor's view and returns at once without one.
void ObjectPanel::show(Editor& editor, Actor& shown, float top, float dt) {
    if (!editor.view) return;
    View& v = *editor.view;
    Actor* actor = &shown;
    const float w = static_cast<float>(v.width());
    const float h = static_cast<float>(v.height());

    // The tab bar.
    const float barBottom = top + 30.0f / h;
    // While the mouse is over the 300-pixel-wide bar, the pointer is marked as taken so the editor
    // does not also use it.
    if (v.isMouseOver(0.0f, top, 300.0f / w, barBottom)) editor.pointerFree = false;
    v.drawRect(0.0f, top, 300.0f / w, barBottom, editorpalette::kBlack, editorpalette::kPanelFill);
    for (int32_t i = 0; i < 4; ++i) {
        const TabButton& b = kObjectPanelTabs[i];
        if (v.textButton(b.left / w, top + 2.0f / h, b.right / w, top + 22.0f / h, b.label, kObjectPanelFont, false,
                         i == tab ? editorpalette::kWhite : editorpalette::kButtonFill, true, false,
                         editorpalette::kBlack, std::string(), editorpalette::kBlack)) {
            // A click, even on the tab already open, resets that tab and closes the script editor.
            tab = i;
            resetTab(&v);
        }
    }

    // Only the anim tab plays animations; elsewhere the object is edited in its rest pose.
    if (tab != kTabAnim) actor->resetAnimations();

    switch (tab) {
    case kTabGraphics:
        graphicsTab.show(editor, shown, barBottom, dt);
        // The script list's reference lines are drawn while the graphics tab is open, not only in
        // the script tab.
        scriptList.drawReferenceLines(v, editor.world, actor);
        break;
    case kTabAnim: animTab.show(editor, shown, barBottom); break;
    case kTabScript: {
        float y = barBottom;
        scriptList.show(editor, *actor, y, top);
        // restoreTabState only stores the script index. The script is opened here, after the list
        // has been shown for the restored actor, and the request is then cleared so it runs once.
        if (pendingOpenScript >= 0) {
            scriptList.openScript(pendingOpenScript, actor, top, &editor);
            pendingOpenScript = -1;
        }
        break;
    }
    case kTabPhysics: physicsTab.show(editor, shown, barBottom); break;
    default: break;
    }
}

// Only the graphics tab is reset here besides the active tab. When the active tab is graphics, it
// is reset twice.
void ObjectPanel::onSelect(View* view) {
    graphicsTab.reset(view);
    resetTab(view);
}

void ObjectPanel::onDeselect(Actor* previous) {
    scriptList.closeScript();
    animTab.closeAnimation(previous);
}

void ObjectPanel::resetTab(View* view) {
    scriptList.closeScript();
    switch (tab) {
    case kTabGraphics: graphicsTab.reset(view); break;
    case kTabAnim: animTab.clear(); break;
    case kTabScript: scriptList.reset(); break;
    case kTabPhysics: physicsTab.reset(); break;
    default: break;
    }
}

void ObjectPanel::rememberTabState() {
    // -1 when no script is open, the same value pendingOpenScript uses for none.
    rememberedOpenScript = scriptList.scriptOpen() ? scriptList.openScriptIndex() : -1;
    rememberedAnimation = animTab.getOpenAnimationId();
}

// Only the active tab's state is restored: the animation opens at once, the script on the script
// tab's next frame.
void ObjectPanel::restoreTabState(Actor* actor) {
    if (tab == kTabAnim) animTab.openAnimationById(actor, rememberedAnimation);
    else if (tab == kTabScript) pendingOpenScript = rememberedOpenScript;
}
