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
#include "editor/EditorModalLoop.h"
#include "editor/FileBrowser.h"
#include "editor/ImagePicker.h"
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
constexpr uint32_t kFloorPanelBlack = 0xFF000000u;
constexpr uint32_t kFloorPanelWhite = 0xFFFFFFFFu;
constexpr uint32_t kFloorPanelFill = 0xC8808080u;
constexpr uint32_t kFloorButtonFill = 0xFFB4B4B4u;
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
void runFloorExchange(const FloorExchange& exchange) {
    const std::string folder = exchange.folder;
    platform::createFolders(getModConfig().getModFilePath(folder));
    std::string answer;
    showFileBrowser(answer, folder, "bmp", exchange.save ? "save" : "load", exchange.save);
    if (answer.empty()) return;
    std::string relative;
    if (!mapNameToPath(folder + "/", answer + ".bmp", relative)) return;
    const std::string path = getModConfig().getModFilePath(relative);
    if (exchange.save) {
        // A typed name may name a sub-folder.
        const size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos && cut > 0) platform::createFolders(path.substr(0, cut));
    }
    World* world = currentWorld;
    if (world && world->floor) (world->floor->*exchange.run)(path);
}

} // namespace

void FloorEditorPanel::show(float dt, float top) {
    View* view = theView;
    World* world = currentWorld;
    if (!view || !world) return;
    View& v = *view;
    const float W = static_cast<float>(v.width() > 0 ? v.width() : 1);
    const float H = static_cast<float>(v.height() > 0 ? v.height() : 1);
    FloorPictures pictures(v);

    // 1. The first right click only drops the tool; with no tool it reaches the editor,
    // which closes the panel.
    if (tool != kFloorToolNone && v.isRightButtonPressed()) {
        tool = kFloorToolNone;
        v.setCursor(0);
        v.clearMouseButtons();
    }

    // 2. The tool point on the ground; the vertex tools aim at the nearest vertex.
    const float mouseX = static_cast<float>(v.mouseX), mouseY = static_cast<float>(v.mouseY);
    const vmath::Vector3 ground = v.screenToWorld(mouseX, mouseY, 0.0f);
    const bool vertexTool = tool >= kFloorToolRaise && tool <= kFloorToolSmooth;
    const float pointX = ground.x + (vertexTool ? kFloorHalfCell : 0.0f);
    const float pointY = ground.y + (vertexTool ? kFloorHalfCell : 0.0f);

    // 3. The panel.
    const float panelLeft = 1.0f - kFloorPanelWidth / W;
    const float panelBottom = top + kFloorPanelHeight / H;
    v.drawRect(panelLeft, top, 1.0f, panelBottom, 0, kFloorPanelFill);
    const float column = W - kFloorColumnInset;  // pixels
    const float firstRow = top * H + 5.0f;       // pixels
    // A button that opens a chooser acts on the release, so the chooser sees no part of the click.
    const auto iconButton = [&](float x, float y, LoadedTexture* image, const char* tooltip, bool onRelease = false) {
        return v.imageButton(x / W, y / H, (x + kFloorIcon) / W, (y + kFloorIcon) / H, image, nullptr, tooltip, false,
                             onRelease);
    };
    const auto litIcon = [&](const FloorIconButton& button, bool lit) {
        return pictures.program(lit ? button.lit : button.plain);
    };

    // 4. The terrain set to paint, then the brushes. The button shows the set the floor
    // paints for the name (its own, else the floor's default set), from the first frame.
    {
        const TerrainSet* set = floorTerrainSetOf(textureSet);
        const std::string picture = set ? terrainSetPicture(*set, "\\") : std::string();
        LoadedTexture* image = pictures.content(picture.empty() ? std::string(kFloorFallbackImage) : picture);
        if (iconButton(column, firstRow, image, "Texture to paint", true)) {
            const std::string chosen = pickFloorTextureSet();
            if (!chosen.empty()) {
                textureSet = chosen;
                tool = kFloorToolPaint;
            }
        }
    }
    for (size_t i = 0; i < kFloorBrushButtons.size(); ++i) {
        const float x = column + static_cast<float>(i + 1) * kFloorIconStep;
        const FloorIconButton& button = kFloorBrushButtons[i];
        if (iconButton(x, firstRow, litIcon(button, brush == kFloorBrushOfButton[i]), button.tooltip))
            brush = kFloorBrushOfButton[i];
    }

    // 5. The tools.
    const float secondRow = firstRow + kFloorIconStep;
    for (size_t i = 0; i < kFloorToolButtons.size(); ++i) {
        const int32_t buttonTool = static_cast<int32_t>(i) + kFloorToolPaint;
        const float x = column + static_cast<float>(i) * kFloorIconStep;
        const FloorIconButton& button = kFloorToolButtons[i];
        if (iconButton(x, secondRow, litIcon(button, tool == buttonTool), button.tooltip)) {
            tool = buttonTool;
            if (buttonTool == kFloorToolPaint) v.setCursor(10);
        }
    }

    // 6. Hints.
    const float hintRow = secondRow + 60.0f;
    if (tool != kFloorToolNone)
        v.drawText(column / W, hintRow / H, "Right click to deselect tool", kFloorPanelFont, false, false,
                   kFloorPanelBlack, 0);
    if (tool == kFloorToolRaise || tool == kFloorToolLower || tool == kFloorToolSmooth)
        v.drawText(column / W, (hintRow - 20.0f) / H, "Shift = slower mode", kFloorPanelFont, false, false,
                   kFloorPanelBlack, 0);

    // 7. BMP exchange and the water texture.
    float y = hintRow + 15.0f;
    // A label too long for its button (the water texture's path) is cut with "...", the
    // whole text then showing as the tooltip. Each of these opens a chooser: on the release.
    const auto textButton = [&](float x, float yPixels, const std::string& text) {
        const std::string label = v.fitText(text, kFloorPanelFont, (kFloorTextButtonWidth - 4.0f) / W);
        return v.textButton(x / W, yPixels / H, (x + kFloorTextButtonWidth) / W, (yPixels + kFloorTextButtonHeight) / H,
                            label, kFloorPanelFont, true, kFloorButtonFill, true, false, kFloorPanelBlack,
                            label == text ? std::string() : text, kFloorPanelBlack);
    };
    for (const FloorExchange& exchange : kFloorExchanges) {
        if (textButton(column, y, exchange.label)) runFloorExchange(exchange);
        y += kFloorTextButtonStep;
    }
    FloorSceneNode* floor = world->floor;
    const std::string water = floor ? floor->getWaterTexture() : std::string();
    if (textButton(column, y, "Set water texture (" + water + ")")) {
        // Closing the picker without a choice answers the empty current file: the floor's
        // default water.
        const std::string chosen = pickImage("graphics\\terrain", std::string(), false);
        if (World* now = currentWorld; now && now->floor) now->floor->setWaterTexture(chosen);
    }
    floor = currentWorld ? currentWorld->floor : nullptr;  // after the modal tools

    // 8. Water speed.
    y += kFloorTextButtonStep;
    v.drawText(column / W, y / H, "water speed", kFloorPanelFont, false, false, kFloorPanelBlack, 0);
    float speed = floor ? floor->getWaterSpeed() : 0.0f;
    if (v.floatSliderField((column + 100.0f) / W, y / H, (column + 230.0f) / W, (y + 20.0f) / H, speed, 0.0f, 5.0f,
                           false) &&
        floor)
        floor->setWaterSpeed(speed);

    // 9. Every terrain actor up or down while its button is held.
    y += kFloorTextButtonStep;
    const std::array<std::pair<const char*, float>, 2> terrainMoves = {
        {{"Raise all terrain objects", kTerrainActorSpeed}, {"Lower all terrain objects", -kTerrainActorSpeed}}};
    for (size_t i = 0; i < terrainMoves.size(); ++i) {
        const float x = column + static_cast<float>(i) * kFloorIconStep;
        iconButton(x, y, pictures.program(i == 0 ? "ui/terrain_raise.png" : "ui/terrain_lower.png"),
                   terrainMoves[i].first);
        if (!v.isMouseOver(x / W, y / H, (x + kFloorIcon) / W, (y + kFloorIcon) / H) || !v.isMouseDown()) continue;
        if (!currentWorld) continue;
        for (Actor* actor : currentWorld->actors) {
            if (!actor || actor->type != ActorTerrain) continue;
            actor->setAltitude(actor->getAltitude() + static_cast<double>(terrainMoves[i].second * dt));
            actor->updateTransform(true);
        }
    }

    // 10. The floor's layer counts.
    y += kFloorIconStep;
    {
        const bool shown = floor && floor->getShowLayerCount();
        const bool checked = v.checkbox(column / W, y / H, (column + kFloorIcon) / W, (y + kFloorIcon) / H, shown,
                                        std::string(), "Show layer count", kFloorPanelFont, kFloorPanelBlack);
        if (floor) floor->setShowLayerCount(checked);
    }

    // 11. The tool on the map: never under the panel or above its top (the toolbar).
    world = currentWorld;
    if (!world || v.isMouseOver(panelLeft, top, 1.0f, panelBottom) || v.getMouseY() < top) return;
    if (tool != kFloorToolNone)
        world->drawFloorLayerCounts(pointX, pointY, vertexTool, brush, tool == kFloorToolPaint);
    const bool held = v.isMouseDown();
    const bool slow = v.isKeyDown(keys::kShift);
    const bool fill = brush == kFloorBrushFill;
    if (held) {
        switch (tool) {
        case kFloorToolPaint: world->paintFloorTexture(textureSet, pointX, pointY, brush, fill); break;
        // Heights grow downwards: raising subtracts.
        case kFloorToolRaise:
            if (fill) world->fillFloorHeight(pointX, pointY, 1.0f);
            else world->raiseFloor(pointX, pointY, brush, -(slow ? kFloorSlowRaise : kFloorRaiseSpeed) * dt);
            break;
        case kFloorToolLower:
            if (fill) world->fillFloorHeight(pointX, pointY, -1.0f);
            else world->raiseFloor(pointX, pointY, brush, (slow ? kFloorSlowRaise : kFloorRaiseSpeed) * dt);
            break;
        case kFloorToolLevel:
            if (levelHeight == kFloorLevelUnsampled) levelHeight = world->getFloorHeightAt(pointX, pointY);
            world->setFloorHeight(pointX, pointY, brush, levelHeight);
            break;
        case kFloorToolSmooth:
            if (fill) world->smoothFloor(-1, pointX, pointY, 10.0f * dt);
            else world->smoothFloor(brush + 1, pointX, pointY, slow ? 0.1f * dt : dt);
            break;
        default: break;
        }
    }
    // Each press of Make height equal samples the height anew.
    if (tool != kFloorToolLevel || !held) levelHeight = kFloorLevelUnsampled;
    // F fills the set from the ground under the cursor, whatever the tool.
    if (v.isKeyPressed(kFloorFillKey)) world->paintFloorTexture(textureSet, ground.x, ground.y, 0, true);
}

std::string pickFloorTextureSet() {
    if (!theView) return std::string();
    View& v = *theView;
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
                    v.drawText(x + 3.0f / W, y + 2.0f / H, shown, kFloorPanelFont, false, false, kFloorPanelWhite, 0);
                }
                v.drawText(x + 2.0f / W, y + 1.0f / H, shown, kFloorPanelFont, false, false, kFloorPanelBlack, 0);
            }
            x += 0.077f;
            if (x > 0.95f) {
                x = 0.05f;
                y += tileH * 1.1f;
            }
        }
        loop.endPass(EditorModalLoop::Frame{kFloorPanelBlack, false, false});
    }
    loop.finish(false);
    return result;
}
