// The toolbar row: the "ID:" box, the icon buttons of the map commands, switches, create
// buttons, tool panels and resets, then (draw layer 2) Import, Export, the group buttons
// and the help button at the right end. The commands themselves live in
// EditorMapCommands.cpp. Leaving (Exit, Test Play) only sets leaveRequest: the engine acts
// on it once the editor's frame has returned.
#include <cstdint>
#include <string>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"
#include "world/World.h"

namespace {

constexpr uint32_t kToolbarFill = 0xFF323232u;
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

// The row's layout: icon buttons from x 5 pixels, squares of the row's height less 3
// pixels from y 1 pixel, 2 pixels apart; the text buttons 75 pixels wide.
struct ToolbarRow {
    ToolbarRow(Editor& e, View& view)
        : editor(e), v(view), w(static_cast<float>(view.width() > 0 ? view.width() : 1)),
          h(static_cast<float>(view.height() > 0 ? view.height() : 1)), size(e.rowHeight * h - 3.0f),
          step(size + 2.0f) {}

    // The file commands open boxes and choosers of their own loops (and Test Play leaves the
    // editor): those act on the release, so nothing after them sees part of the click.
    bool button(EditorIcon icon, const std::string& tooltip, bool onRelease = false) {
        const bool clicked = v.iconButton(x / w, 1.0f / h, (x + size) / w, (1.0f + size) / h, editor.icons[icon],
                                          editorpalette::kButtonFill, onRelease, tooltip);
        x += step;
        return clicked;
    }
    void gap() { x += step / 2.0f; }
    // A tool panel's button: opening it drops the selection. It and the create buttons act
    // on the release too: the press has taken the focus off a panel's edit box, and the
    // panel, drawn before the toolbar, keeps the typed text before it goes away.
    void toolButton(EditorIcon icon, const std::string& tooltip, bool& open) {
        if (!button(icon, tooltip, true)) return;
        if (!open) editor.deselectAll();
        open = !open;
    }
    // Import and Export open the file browser: on the release.
    bool textButton(const char* label) {
        return v.textButton(x / w, 1.0f / h, (x + kToolbarTextButtonPixels) / w, (1.0f + size) / h, label,
                            kToolbarFont, true, editorpalette::kButtonFill, true, false, editorpalette::kBlack,
                            std::string(), 0);
    }

    Editor& editor;
    View& v;
    const float w;
    const float h;
    const float size;
    const float step;
    float x = kToolbarFirstButtonPixels;
};

// The "ID:" box: a typed id selects its actor; a missing one empties the box, a text that
// reads as no number stays.
void showActorIdBox(ToolbarRow& row) {
    Editor& e = row.editor;
    View& v = row.v;
    v.drawText(1.0f - 140.0f / row.w, 3.0f / row.h, "ID:", kToolbarFont, false, false, editorpalette::kWhite, 0);
    const float line = v.getFontHeight(kToolbarFont);
    const std::string shown = e.idText;
    if (!v.textEdit(e.idText, nullptr, 1.0f - 120.0f / row.w, 3.0f / row.h, 1.0f - 40.0f / row.w,
                    3.0f / row.h + line, shown, editorpalette::kBlack, false, false, kToolbarFont, 0))
        return;
    const int32_t id = leadingInteger(e.idText);
    if (id != 0 || e.idText == "0") {
        if (Actor* actor = e.world ? e.world->getActor(id) : nullptr) e.selectActor(actor);
        else e.idText.clear();
    }
}

// Exit (or Esc) after its question, Save As, Save (or Ctrl+S), Load and New Map; true when
// the editor is to be left.
bool runMapCommandButtons(ToolbarRow& row) {
    Editor& e = row.editor;
    View& v = row.v;
    bool exitAsked = row.button(kIconExit, "Exit", true);
    // An Esc typed into a box is the box's (it commits there), never the exit question too.
    if (v.isCommandKeyPressed(keys::kEscape)) {
        v.clearKey(keys::kEscape);
        exitAsked = true;
    }
    // The box draws its own frames: what this frame queued so far (the row, the "ID:" box)
    // would show over the question.
    if (exitAsked) v.clearDrawLayers();
    if (exitAsked && v.messageBox("Exit", "Exit editor and lose all changes?", false)) {
        // The engine stops the game and enters the title once this frame has returned.
        e.deselectAll();
        e.leaveRequest = EditorLeave::ToTitle;
        return true;
    }
    if (row.button(kIconSave, "Save As", true)) e.saveMapAs();
    const bool ctrlS = v.isKeyDown(keys::kControl) && v.isKeyPressed('S');
    if (row.button(kIconSave, "Save", true) || ctrlS) e.saveMap();
    if (row.button(kIconLoad, "Load", true)) e.loadMapFromBrowser();
    if (row.button(kIconNewMap, "New Map", true)) e.startNewMap();
    return false;
}

// Physics on and off, its debug drawing (its place stays empty while physics is off) and
// the map settings panel.
void runPhysicsAndSettingsButtons(ToolbarRow& row) {
    Editor& e = row.editor;
    if (row.button(e.physicsOn ? kIconPhysicsOn : kIconPhysicsOff, "Physics On / Off")) e.physicsOn = !e.physicsOn;
    if (e.physicsOn) {
        if (row.button(kIconPhysicsDebug, "Physics Debug On / Off") && e.world)
            e.world->setPhysicsDebugDraw(e.world->physicsDebugDraw == 0);
    } else {
        row.x += row.step;  // the debug button's place stays empty
    }
    row.toolButton(kIconSettings, "Map settings", e.mapSettingsOpen);
}

void runCreateButtons(ToolbarRow& row) {
    Editor& e = row.editor;
    if (row.button(kIconObject, "Create New Object", true)) e.createActorAtCentre(ActorObject);
    if (row.button(kIconBot, "Create New Bot", true)) e.createActorAtCentre(ActorBot);
    if (row.button(kIconTerrain, "Create New Terrain", true)) e.createActorAtCentre(ActorTerrain);
    if (row.button(kIconItem, "Create New Item", true)) e.createActorAtCentre(ActorItem);
    if (row.button(kIconLight, "Create New Light", true)) e.createActorAtCentre(ActorLight);
}

void runToolPanelButtons(ToolbarRow& row) {
    Editor& e = row.editor;
    row.toolButton(kIconPathTool, "Path Tool", e.pathToolOpen);
    row.toolButton(kIconFloorTools, "Floor editor", e.floorEditorOpen);
    row.toolButton(kIconSound, "Soundscapes", e.soundscapesOpen);
}

// Reset Zoom, Reload Textures, the test play's difficulty (-1..2, cycling) and Test Play;
// true when the test play is to start.
bool runResetAndTestPlayButtons(ToolbarRow& row) {
    Editor& e = row.editor;
    if (row.button(kIconZoom, "Reset Zoom")) e.cameraDistance = 45.0f;
    if (row.button(kIconReset, "Reload Textures")) {
        getModConfig().buildFileIndex();
        row.v.unloadAllTextures();
    }
    if (row.button(kIconDifficulty, "Change Test Play Difficulty: " + std::to_string(e.testPlayDifficulty))) {
        ++e.testPlayDifficulty;
        if (e.testPlayDifficulty > 2) e.testPlayDifficulty = -1;
    }
    return row.button(kIconPlay, "Test Play", true) && e.prepareTestPlay();
}

// In draw layer 2: Import (nothing selected, no tool open), Export (something selected) and
// the group buttons of a multiple selection.
void runObjectFileAndGroupButtons(ToolbarRow& row, float dt) {
    Editor& e = row.editor;
    row.v.drawLayer = 2;
    row.x += row.step;
    const bool anySelected = e.selected() != nullptr;
    const bool toolOpen = e.mapSettingsOpen || e.pathToolOpen || e.floorEditorOpen || e.soundscapesOpen;
    if (!anySelected && e.multiSelection.empty() && !toolOpen && row.textButton("Import")) e.importObjectFile();
    row.x += kToolbarTextButtonPixels;
    if ((e.selected() || !e.multiSelection.empty()) && row.textButton("Export")) e.exportObjectFile();
    if (!e.multiSelection.empty()) e.showGroupButtons((row.x + kToolbarTextButtonPixels) / row.w, dt);
}

// "Modding Wiki" at the right end: the web server's wiki page; nothing while the online
// services are off.
void runWikiButton(ToolbarRow& row) {
    const float helpX = row.w - 3.0f - row.size;
    if (!row.v.iconButton(helpX / row.w, 1.0f / row.h, (row.w - 3.0f) / row.w, (1.0f + row.size) / row.h,
                          row.editor.icons[kIconHelp], editorpalette::kButtonFill, false, "Modding Wiki"))
        return;
    const std::string page = platform::onlineAddress(platform::webServerBase(platform::workingFolder()), "wiki/");
    if (!page.empty()) platform::openWebPage(page);
}

} // namespace

bool Editor::runToolbar(float dt) {
    if (!view) return false;
    ToolbarRow row(*this, *view);
    view->drawRect(-0.001f, -0.001f, 1.001f, rowHeight, 0, kToolbarFill);
    if (selected() || multiSelection.empty()) showActorIdBox(row);
    if (runMapCommandButtons(row)) return true;
    row.gap();
    runPhysicsAndSettingsButtons(row);
    row.gap();
    runCreateButtons(row);
    row.gap();
    runToolPanelButtons(row);
    row.gap();
    if (runResetAndTestPlayButtons(row)) return true;
    runObjectFileAndGroupButtons(row, dt);
    runWikiButton(row);
    return false;
}
