// The floor editor panel and its floor texture picker. The brushes themselves, their
// limits and the BMP formats belong to the floor (World's brush forwards, FloorSceneNode);
// this file only chooses what to call with which point, brush and amount.
#include "editor/FloorEditorPanel.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "actor/Actor.h"
#include "content/Terrain.h"
#include "editor/Editor.h"
#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "editor/FileBrowser.h"
#include "editor/ImagePicker.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "platform/VectorMath.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapPaths.h"
#include "world/World.h"

namespace {

constexpr int kFloorPanelFont = 0;
constexpr uint32_t kFloorPanelFill = 0xC8808080u;
// Pixels.
constexpr float kFloorPanelWidth = 250.0f;
constexpr float kFloorPanelHeight = 370.0f;
constexpr float kFloorColumnInset = 245.0f;  // the column starts this far left of the right edge
constexpr float kFloorIcon = 40.0f;
constexpr float kFloorIconStep = 45.0f;
constexpr float kFloorTextButtonWidth = 230.0f;
constexpr float kFloorTextButtonHeight = 20.0f;
constexpr float kFloorTextButtonStep = 25.0f;
// The vertex tools aim at the vertex nearest the cursor: half a floor cell.
constexpr float kFloorHalfCell = 0.75f;
constexpr int kFloorFillKey = 0x46;  // F
// Height units per second of Raise and Lower terrain (with Shift: kFloorSlowRaise).
constexpr float kFloorRaiseSpeed = 10.0f;
constexpr float kFloorSlowRaise = 1.0f;
// Altitude units per second of the two terrain-actor buttons.
constexpr float kTerrainActorSpeed = 1.5f;
constexpr const char* kFloorFallbackImage = "graphics/default.png";

struct FloorIconButton {
    const char* tooltip;
    const char* plain;
    const char* lit;
};
const std::array<FloorIconButton, 4> kFloorBrushButtons = {{
    {"Small Brush", "ui/paint_0.png", "ui/paint_0lit.png"},
    {"Medium Brush", "ui/paint_1.png", "ui/paint_1lit.png"},
    {"Large Brush", "ui/paint_2.png", "ui/paint_2lit.png"},
    {"Flood Fill", "ui/paint_3.png", "ui/paint_3lit.png"},
}};
const std::array<int32_t, 4> kFloorBrushOfButton = {kFloorBrushSmall, kFloorBrushMedium, kFloorBrushLarge,
                                                    kFloorBrushFill};
const std::array<FloorIconButton, 5> kFloorToolButtons = {{
    {"Paint Texture", "ui/paint_texture.png", "ui/paint_texture_lit.png"},
    {"Raise terrain", "ui/terrain_raise.png", "ui/terrain_raise_lit.png"},
    {"Lower terrain", "ui/terrain_lower.png", "ui/terrain_lower_lit.png"},
    {"Make height equal", "ui/terrain_level.png", "ui/terrain_level_lit.png"},
    {"Smooth terrain", "ui/terrain_smooth.png", "ui/terrain_smooth_lit.png"},
}};

// The pictures one frame of the panel or one picker shows, each looked up once and given
// back at the end (the store keeps the records, so a picture loads only once).
class FloorPictures {
public:
    explicit FloorPictures(View& view) : view_(view) {}
    ~FloorPictures() {
        for (auto& [key, texture] : held_)
            if (texture) texture->release();
    }
    FloorPictures(const FloorPictures&) = delete;
    FloorPictures& operator=(const FloorPictures&) = delete;

    // A picture of the program folder ("ui/...").
    LoadedTexture* program(const std::string& path) { return get(path, true); }
    // A content picture of the active mod or the main content.
    LoadedTexture* content(const std::string& path) { return get(path, false); }

private:
    LoadedTexture* get(const std::string& path, bool fromProgramFolder) {
        LoadedTexture*& texture = held_[(fromProgramFolder ? "p:" : "c:") + path];
        if (!texture) texture = view_.lookForTexture(path, fromProgramFolder, kFloorFallbackImage);
        return texture;
    }
    View& view_;
    std::unordered_map<std::string, LoadedTexture*> held_;
};

// The picture of a terrain set: its first ground terrain's, in "graphics/terrain/". Empty
// for a set without ground.
std::string terrainSetPicture(const TerrainSet& set, const char* separator) {
    if (set.ground.empty() || !set.ground.front()) return std::string();
    return std::string("graphics") + separator + "terrain" + separator + set.ground.front()->name;
}

// One of the four BMP exchange buttons.
struct FloorExchange {
    const char* label;
    const char* folder;
    bool save;
    void (FloorSceneNode::*run)(const std::string&);
};
const std::array<FloorExchange, 4> kFloorExchanges = {{
    {"Load heightmap from BMP", "heightmaps", false, &FloorSceneNode::importHeightmap},
    {"Save heightmap to BMP", "heightmaps", true, &FloorSceneNode::exportHeightmap},
    {"Load texture map from BMP", "floortexturemaps", false, &FloorSceneNode::importTextureMap},
    {"Save texture map to BMP", "floortexturemaps", true, &FloorSceneNode::exportTextureMap},
}};

// The folder is made in the active mod, then the file browser asks for a name there; the
// floor reads or writes the file of that name. A name that would leave the folder is
// refused (and logged) by mapNameToPath.
void runFloorExchange(View& v, const FloorExchange& exchange, World& world) {
    const std::string folder = exchange.folder;
    platform::createFolders(getModConfig().getModFilePath(folder));
    std::string answer;
    showFileBrowser(v, answer, folder, "bmp", exchange.save ? "save" : "load", exchange.save);
    if (answer.empty()) return;
    std::string relative;
    if (!mapNameToPath(folder + "/", answer + ".bmp", relative)) return;
    const std::string path = getModConfig().getModFilePath(relative);
    if (exchange.save) {
        // A typed name may name a sub-folder.
        const size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos && cut > 0) platform::createFolders(path.substr(0, cut));
    }
    if (world.floor) (world.floor->*exchange.run)(path);
}

// One frame's layout of the panel: its box, the column of its buttons (pixels from the
// right edge) and the pictures the frame shows.
struct FloorPanelFrame {
    FloorPanelFrame(View& view, float panelTop)
        : v(view), W(static_cast<float>(view.width() > 0 ? view.width() : 1)),
          H(static_cast<float>(view.height() > 0 ? view.height() : 1)), pictures(view), top(panelTop),
          left(1.0f - kFloorPanelWidth / W), bottom(panelTop + kFloorPanelHeight / H), column(W - kFloorColumnInset),
          firstRow(panelTop * H + 5.0f) {}

    // A button that opens a chooser acts on the release, so the chooser sees no part of the click.
    bool iconButton(float x, float y, LoadedTexture* image, const char* tooltip, bool onRelease = false) {
        return v.imageButton(x / W, y / H, (x + kFloorIcon) / W, (y + kFloorIcon) / H, image, nullptr, tooltip, false,
                             onRelease);
    }
    LoadedTexture* litIcon(const FloorIconButton& button, bool lit) {
        return pictures.program(lit ? button.lit : button.plain);
    }
    // A label too long for its button (the water texture's path) is cut with "...", the
    // whole text then showing as the tooltip. Each of these opens a chooser: on the release.
    bool textButton(float x, float yPixels, const std::string& text) {
        const std::string label = v.fitText(text, kFloorPanelFont, (kFloorTextButtonWidth - 4.0f) / W);
        return v.textButton(x / W, yPixels / H, (x + kFloorTextButtonWidth) / W, (yPixels + kFloorTextButtonHeight) / H,
                            label, kFloorPanelFont, true, editorpalette::kButtonFill, true, false,
                            editorpalette::kBlack, label == text ? std::string() : text, editorpalette::kBlack);
    }
    void label(float x, float yPixels, const char* text) {
        v.drawText(x / W, yPixels / H, text, kFloorPanelFont, false, false, editorpalette::kBlack, 0);
    }

    View& v;
    const float W;
    const float H;
    FloorPictures pictures;
    const float top;       // screen fractions
    const float left;
    const float bottom;
    const float column;    // pixels
    const float firstRow;  // pixels
};

// Where the tool acts: the ground point under the mouse, aimed half a cell on for the
// vertex tools so that they act on the nearest vertex.
struct FloorToolPoint {
    vmath::Vector3 ground;
    bool vertexTool = false;
    float x = 0.0f;
    float y = 0.0f;
};

FloorToolPoint floorToolPointAtMouse(const FloorEditorPanel& panel, View& v) {
    FloorToolPoint point;
    point.ground = v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), 0.0f);
    point.vertexTool = panel.tool >= kFloorToolRaise && panel.tool <= kFloorToolSmooth;
    point.x = point.ground.x + (point.vertexTool ? kFloorHalfCell : 0.0f);
    point.y = point.ground.y + (point.vertexTool ? kFloorHalfCell : 0.0f);
    return point;
}

// The first right click only drops the tool; with no tool it reaches the editor, which
// closes the panel.
void dropFloorToolOnRightClick(FloorEditorPanel& panel, View& v) {
    if (panel.tool == kFloorToolNone || !v.isRightButtonPressed()) return;
    panel.tool = kFloorToolNone;
    v.setCursor(0);
    v.clearMouseButtons();
}

// The terrain set to paint, then the brushes. The set's button shows the set the floor
// paints for the name (its own, else the floor's default set), from the first frame.
void showFloorTextureAndBrushes(FloorEditorPanel& panel, FloorPanelFrame& f) {
    const TerrainSet* set = floorTerrainSetOf(panel.textureSet);
    const std::string picture = set ? terrainSetPicture(*set, "\\") : std::string();
    LoadedTexture* image = f.pictures.content(picture.empty() ? std::string(kFloorFallbackImage) : picture);
    if (f.iconButton(f.column, f.firstRow, image, "Texture to paint", true)) {
        const std::string chosen = pickFloorTextureSet(f.v);
        if (!chosen.empty()) {
            panel.textureSet = chosen;
            panel.tool = kFloorToolPaint;
        }
    }
    for (size_t i = 0; i < kFloorBrushButtons.size(); ++i) {
        const float x = f.column + static_cast<float>(i + 1) * kFloorIconStep;
        const FloorIconButton& button = kFloorBrushButtons[i];
        if (f.iconButton(x, f.firstRow, f.litIcon(button, panel.brush == kFloorBrushOfButton[i]), button.tooltip))
            panel.brush = kFloorBrushOfButton[i];
    }
}

// The tool buttons in the second row; Paint Texture takes the paint cursor.
void showFloorToolButtons(FloorEditorPanel& panel, FloorPanelFrame& f, float row) {
    for (size_t i = 0; i < kFloorToolButtons.size(); ++i) {
        const int32_t buttonTool = static_cast<int32_t>(i) + kFloorToolPaint;
        const float x = f.column + static_cast<float>(i) * kFloorIconStep;
        const FloorIconButton& button = kFloorToolButtons[i];
        if (f.iconButton(x, row, f.litIcon(button, panel.tool == buttonTool), button.tooltip)) {
            panel.tool = buttonTool;
            if (buttonTool == kFloorToolPaint) f.v.setCursor(10);
        }
    }
}

void showFloorToolHints(const FloorEditorPanel& panel, FloorPanelFrame& f, float row) {
    if (panel.tool != kFloorToolNone) f.label(f.column, row, "Right click to deselect tool");
    if (panel.tool == kFloorToolRaise || panel.tool == kFloorToolLower || panel.tool == kFloorToolSmooth)
        f.label(f.column, row - 20.0f, "Shift = slower mode");
}

// The four BMP exchange buttons and the water texture's; y moves down past them (pixels).
void showFloorFileButtons(FloorPanelFrame& f, World& world, float& y) {
    for (const FloorExchange& exchange : kFloorExchanges) {
        if (f.textButton(f.column, y, exchange.label)) runFloorExchange(f.v, exchange, world);
        y += kFloorTextButtonStep;
    }
    const std::string water = world.floor ? world.floor->getWaterTexture() : std::string();
    if (f.textButton(f.column, y, "Set water texture (" + water + ")")) {
        // Closing the picker without a choice answers the empty current file: the floor's
        // default water.
        const std::string chosen = pickImage(f.v, "graphics\\terrain", std::string(), false);
        if (world.floor) world.floor->setWaterTexture(chosen);
    }
}

void showFloorWaterSpeed(FloorPanelFrame& f, FloorSceneNode* floor, float y) {
    f.label(f.column, y, "water speed");
    float speed = floor ? floor->getWaterSpeed() : 0.0f;
    if (f.v.floatSliderField((f.column + 100.0f) / f.W, y / f.H, (f.column + 230.0f) / f.W, (y + 20.0f) / f.H, speed,
                             0.0f, 5.0f, false) &&
        floor)
        floor->setWaterSpeed(speed);
}

// Every terrain actor moves up or down while its button is held.
void showTerrainActorLift(FloorPanelFrame& f, World& world, float y, float dt) {
    const std::array<std::pair<const char*, float>, 2> terrainMoves = {
        {{"Raise all terrain objects", kTerrainActorSpeed}, {"Lower all terrain objects", -kTerrainActorSpeed}}};
    for (size_t i = 0; i < terrainMoves.size(); ++i) {
        const float x = f.column + static_cast<float>(i) * kFloorIconStep;
        f.iconButton(x, y, f.pictures.program(i == 0 ? "ui/terrain_raise.png" : "ui/terrain_lower.png"),
                     terrainMoves[i].first);
        if (!f.v.isMouseOver(x / f.W, y / f.H, (x + kFloorIcon) / f.W, (y + kFloorIcon) / f.H) || !f.v.isMouseDown())
            continue;
        for (Actor* actor : world.actors) {
            if (!actor || actor->type != ActorTerrain) continue;
            actor->setAltitude(actor->getAltitude() + static_cast<double>(terrainMoves[i].second * dt));
            actor->updateTransform(true);
        }
    }
}

void showFloorLayerCountBox(FloorPanelFrame& f, FloorSceneNode* floor, float y) {
    const bool shown = floor && floor->getShowLayerCount();
    const bool checked = f.v.checkbox(f.column / f.W, y / f.H, (f.column + kFloorIcon) / f.W, (y + kFloorIcon) / f.H,
                                      shown, std::string(), "Show layer count", kFloorPanelFont, editorpalette::kBlack);
    if (floor) floor->setShowLayerCount(checked);
}

// The held tool at its point: paint, raise, lower (heights grow downwards: raising
// subtracts), make equal (the height sampled once per press) or smooth.
void applyFloorTool(FloorEditorPanel& panel, View& v, World& world, const FloorToolPoint& point, float dt) {
    const bool slow = v.isKeyDown(keys::kShift);
    const bool fill = panel.brush == kFloorBrushFill;
    const float x = point.x, y = point.y;
    const int32_t brush = panel.brush;
    switch (panel.tool) {
    case kFloorToolPaint: world.paintFloorTexture(panel.textureSet, x, y, brush, fill); break;
    case kFloorToolRaise:
        if (fill) world.fillFloorHeight(x, y, 1.0f);
        else world.raiseFloor(x, y, brush, -(slow ? kFloorSlowRaise : kFloorRaiseSpeed) * dt);
        break;
    case kFloorToolLower:
        if (fill) world.fillFloorHeight(x, y, -1.0f);
        else world.raiseFloor(x, y, brush, (slow ? kFloorSlowRaise : kFloorRaiseSpeed) * dt);
        break;
    case kFloorToolLevel:
        if (panel.levelHeight == kFloorLevelUnsampled) panel.levelHeight = world.getFloorHeightAt(x, y);
        world.setFloorHeight(x, y, brush, panel.levelHeight);
        break;
    case kFloorToolSmooth:
        if (fill) world.smoothFloor(-1, x, y, 10.0f * dt);
        else world.smoothFloor(brush + 1, x, y, slow ? 0.1f * dt : dt);
        break;
    default: break;
    }
}

// The tool on the map: never under the panel or above its top (the toolbar).
void useFloorToolOnMap(FloorEditorPanel& panel, FloorPanelFrame& f, World& world, const FloorToolPoint& point,
                       float dt) {
    View& v = f.v;
    if (v.isMouseOver(f.left, f.top, 1.0f, f.bottom) || v.getMouseY() < f.top) return;
    if (panel.tool != kFloorToolNone) {
        // A world overlay: under the panels, so its counts never print over their labels.
        const int panelLayer = v.drawLayer;
        v.drawLayer = 0;
        world.drawFloorLayerCounts(point.x, point.y, point.vertexTool, panel.brush, panel.tool == kFloorToolPaint);
        v.drawLayer = panelLayer;
    }
    const bool held = v.isMouseDown();
    if (held) applyFloorTool(panel, v, world, point, dt);
    // Each press of Make height equal samples the height anew.
    if (panel.tool != kFloorToolLevel || !held) panel.levelHeight = kFloorLevelUnsampled;
    // F fills the set from the ground under the cursor, whatever the tool (an F typed into a
    // box is a letter).
    if (v.isCommandKeyPressed(kFloorFillKey))
        world.paintFloorTexture(panel.textureSet, point.ground.x, point.ground.y, 0, true);
}

} // namespace

void FloorEditorPanel::show(Editor& editor, float dt, float top) {
    if (!editor.view || !editor.world) return;
    World& world = *editor.world;
    FloorPanelFrame f(*editor.view, top);
    dropFloorToolOnRightClick(*this, f.v);
    const FloorToolPoint point = floorToolPointAtMouse(*this, f.v);
    f.v.drawRect(f.left, top, 1.0f, f.bottom, 0, kFloorPanelFill);
    showFloorTextureAndBrushes(*this, f);
    const float secondRow = f.firstRow + kFloorIconStep;
    showFloorToolButtons(*this, f, secondRow);
    const float hintRow = secondRow + 60.0f;
    showFloorToolHints(*this, f, hintRow);
    float y = hintRow + 15.0f;
    showFloorFileButtons(f, world, y);
    FloorSceneNode* floor = world.floor;  // after the modal tools
    y += kFloorTextButtonStep;
    showFloorWaterSpeed(f, floor, y);
    y += kFloorTextButtonStep;
    showTerrainActorLift(f, world, y, dt);
    y += kFloorIconStep;
    showFloorLayerCountBox(f, floor, y);
    useFloorToolOnMap(*this, f, world, point, dt);
}

std::string pickFloorTextureSet(View& v) {
    EditorModalLoop loop(v);
    FloorPictures pictures(v);
    std::string result;
    float scroll = 0.0f;
    bool done = false;
    while (!done) {
        if (!loop.beginPass()) done = true;
        const float W = static_cast<float>(v.width() > 0 ? v.width() : 1);
        const float H = static_cast<float>(v.height() > 0 ? v.height() : 1);
        if (v.inputEnabled) scroll += 0.1f * v.wheel;
        scroll = std::min(scroll, 0.0f);
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            done = true;
        }
        const float tileW = 0.07f;
        const float tileH = tileW * W / H;
        float x = 0.05f, y = 0.05f + scroll;
        // Names, not set records: nothing below may hold into the content's list.
        std::vector<std::pair<std::string, std::string>> sets;
        sets.reserve(terrainSets.size());
        for (const TerrainSet& set : terrainSets) sets.emplace_back(set.name, terrainSetPicture(set, "/"));
        for (const auto& [name, picture] : sets) {
            if (y > 1.0f) break;  // the rest lies below the screen
            if (y + tileH > 0.0f) {
                LoadedTexture* image = pictures.content(picture.empty() ? std::string(kFloorFallbackImage) : picture);
                if (v.imageButton(x, y, x + tileW, y + tileH, image, nullptr, name, false, false)) {
                    result = name;
                    done = true;
                }
                // The name on its tile, cut to the tile, over its white shadow.
                const std::string shown = v.fitText(name, kFloorPanelFont, tileW - 4.0f / W);
                {
                    DrawRoleScope shadow(v, GuiDrawRole::Shadow);
                    v.drawText(x + 3.0f / W, y + 2.0f / H, shown, kFloorPanelFont, false, false, editorpalette::kWhite,
                               0);
                }
                v.drawText(x + 2.0f / W, y + 1.0f / H, shown, kFloorPanelFont, false, false, editorpalette::kBlack, 0);
            }
            x += 0.077f;
            if (x > 0.95f) {
                x = 0.05f;
                y += tileH * 1.1f;
            }
        }
        loop.endPass(EditorModalLoop::Frame{editorpalette::kBlack, false, false});
    }
    loop.finish(false);
    return result;
}
