// The toolbar row: the "ID:" box, the icon buttons of the map commands, switches, create
// buttons, tool panels and resets, then (draw layer 2) Import, Export, the group buttons
// and the help button at the right end. The commands themselves live in
// EditorMapCommands.cpp. Leaving (Exit, Test Play) only sets leaveRequest: the engine acts
// on it once the editor's frame has returned.
#include <cstdint>
#include <string>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"
#include "world/World.h"

namespace {

constexpr uint32_t kToolbarFill = 0xFF323232u;
constexpr uint32_t kToolbarButtonFill = 0xFFB4B4B4u;
constexpr uint32_t kToolbarWhite = 0xFFFFFFFFu;
constexpr uint32_t kToolbarBlack = 0xFF000000u;
constexpr float kToolbarFirstButtonPixels = 5.0f;
constexpr float kToolbarTextButtonPixels = 75.0f;
constexpr int kToolbarFont = 0;

// The decimal number at the head of the text: blanks, an optional sign, the digits up to
// the first other character; 0 without digits. Values beyond 32 bits are held at the ends.
int32_t leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT64_C(2147483648)) value = INT64_C(2147483648);
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace

bool Editor::runToolbar(float dt) {
    if (!view) return false;
    View& v = *view;
    const float w = static_cast<float>(v.width() > 0 ? v.width() : 1);
    const float h = static_cast<float>(v.height() > 0 ? v.height() : 1);
    v.drawRect(-0.001f, -0.001f, 1.001f, rowHeight, 0, kToolbarFill);

    // The "ID:" box, hidden during a multiple selection.
    if (selected() || multiSelection.empty()) {
        v.drawText(1.0f - 140.0f / w, 3.0f / h, "ID:", kToolbarFont, false, false, kToolbarWhite, 0);
        const float line = v.getFontHeight(kToolbarFont);
        const std::string shown = idText;
        if (v.textEdit(idText, nullptr, 1.0f - 120.0f / w, 3.0f / h, 1.0f - 40.0f / w, 3.0f / h + line, shown,
                       kToolbarBlack, false, false, kToolbarFont, 0)) {
            const int32_t id = leadingInteger(idText);
            if (id != 0 || idText == "0") {
                if (Actor* actor = world ? world->getActor(id) : nullptr) selectActor(actor);
                else idText.clear();
            }
        }
    }

    // Buttons are squares of the row's height less 3 pixels, from y 1 pixel, 2 pixels apart.
    const float size = rowHeight * h - 3.0f;
    const float step = size + 2.0f;
    float x = kToolbarFirstButtonPixels;
    // The file commands open boxes and choosers of their own loops (and Test Play leaves the
    // editor): those act on the release, so nothing after them sees part of the click.
    const auto button = [&](EditorIcon icon, const std::string& tooltip, bool onRelease = false) {
        const bool clicked = v.iconButton(x / w, 1.0f / h, (x + size) / w, (1.0f + size) / h, icons[icon],
                                          kToolbarButtonFill, onRelease, tooltip);
        x += step;
        return clicked;
    };
    const auto gap = [&] { x += step / 2.0f; };
    // A tool panel's button: opening it drops the selection. It and the create buttons act
    // on the release too: the press has taken the focus off a panel's edit box, and the
    // panel, drawn before the toolbar, keeps the typed text before it goes away.
    const auto toolButton = [&](EditorIcon icon, const std::string& tooltip, bool& open) {
        if (!button(icon, tooltip, true)) return;
        if (!open) deselectAll();
        open = !open;
    };

    bool exitAsked = button(kIconExit, "Exit", true);
    if (v.isKeyPressed(keys::kEscape)) {
        v.clearKey(keys::kEscape);
        exitAsked = true;
    }
    // The box draws its own frames: what this frame queued so far (the row, the "ID:" box)
    // would show over the question.
    if (exitAsked) v.clearDrawLayers();
    if (exitAsked && v.messageBox("Exit", "Exit editor and lose all changes?", false)) {
        // The engine stops the game and enters the title once this frame has returned.
        deselectAll();
        leaveRequest = EditorLeave::ToTitle;
        return true;
    }
    if (button(kIconSave, "Save As", true)) saveMapAs();
    const bool ctrlS = v.isKeyDown(keys::kControl) && v.isKeyPressed('S');
    if (button(kIconSave, "Save", true) || ctrlS) saveMap();
    if (button(kIconLoad, "Load", true)) loadMapFromBrowser();
    if (button(kIconNewMap, "New Map", true)) startNewMap();
    gap();

    if (button(physicsOn ? kIconPhysicsOn : kIconPhysicsOff, "Physics On / Off")) physicsOn = !physicsOn;
    if (physicsOn) {
        if (button(kIconPhysicsDebug, "Physics Debug On / Off") && world)
            world->setPhysicsDebugDraw(world->physicsDebugDraw == 0);
    } else {
        x += step;  // the debug button's place stays empty
    }
    toolButton(kIconSettings, "Map settings", mapSettingsOpen);
    gap();

    if (button(kIconObject, "Create New Object", true)) createActorAtCentre(ActorObject);
    if (button(kIconBot, "Create New Bot", true)) createActorAtCentre(ActorBot);
    if (button(kIconTerrain, "Create New Terrain", true)) createActorAtCentre(ActorTerrain);
    if (button(kIconItem, "Create New Item", true)) createActorAtCentre(ActorItem);
    if (button(kIconLight, "Create New Light", true)) createActorAtCentre(ActorLight);
    gap();

    toolButton(kIconPathTool, "Path Tool", pathToolOpen);
    toolButton(kIconFloorTools, "Floor editor", floorEditorOpen);
    toolButton(kIconSound, "Soundscapes", soundscapesOpen);
    gap();

    if (button(kIconZoom, "Reset Zoom")) cameraDistance = 45.0f;
    if (button(kIconReset, "Reload Textures")) {
        getModConfig().buildFileIndex();
        v.unloadAllTextures();
    }
    if (button(kIconDifficulty, "Change Test Play Difficulty: " + std::to_string(testPlayDifficulty))) {
        ++testPlayDifficulty;
        if (testPlayDifficulty > 2) testPlayDifficulty = -1;
    }
    if (button(kIconPlay, "Test Play", true) && prepareTestPlay()) return true;

    v.drawLayer = 2;
    x += step;
    // Import and Export open the file browser: on the release.
    const auto textButton = [&](const char* label) {
        return v.textButton(x / w, 1.0f / h, (x + kToolbarTextButtonPixels) / w, (1.0f + size) / h, label,
                            kToolbarFont, true, kToolbarButtonFill, true, false, kToolbarBlack, std::string(), 0);
    };
    const bool anySelected = selected() != nullptr;
    const bool toolOpen = mapSettingsOpen || pathToolOpen || floorEditorOpen || soundscapesOpen;
    if (!anySelected && multiSelection.empty() && !toolOpen && textButton("Import")) importObjectFile();
    x += kToolbarTextButtonPixels;
    if ((selected() || !multiSelection.empty()) && textButton("Export")) exportObjectFile();
    if (!multiSelection.empty()) showGroupButtons((x + kToolbarTextButtonPixels) / w, dt);

    const float helpX = w - 3.0f - size;
    if (v.iconButton(helpX / w, 1.0f / h, (w - 3.0f) / w, (1.0f + size) / h, icons[kIconHelp], kToolbarButtonFill,
                     false, "Modding Wiki")) {
        // Nothing to open while the online services are off.
        const std::string page =
            platform::onlineAddress(platform::webServerBase(platform::workingFolder()), "wiki/");
        if (!page.empty()) platform::openWebPage(page);
    }
    return false;
}
