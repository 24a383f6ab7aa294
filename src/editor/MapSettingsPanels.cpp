// The map settings panel with its commands and the music picker, and the soundscapes panel.
// They edit the current world as a whole; nothing here takes an undo snapshot.
#include "editor/MapSettingsPanels.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "content/SoundScape.h"
#include "editor/Editor.h"
#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "editor/ImagePicker.h"
#include "engine/ModConfig.h"
#include "engine/ProgramStart.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/Clipboard.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "platform/VectorMath.h"
#include "sound/SoundEngine.h"
#include "sound/SoundSample.h"
#include "world/MapPaths.h"
#include "world/World.h"

namespace {

constexpr int kMapPanelFont = 0;
// Pixels of the map settings panel.
constexpr float kMapPanelWidth = 250.0f;
// The rows run from 10 to 240 pixels across, inside the 250-pixel grey panel, so 10 pixels of grey
// show on each side.
constexpr float kMapPanelLeft = 10.0f;
constexpr float kMapPanelRight = 240.0f;
// A row is 16 pixels high unless the font is taller; rows are 3 pixels apart, and the first starts
// 10 pixels below the panel's top.
constexpr float kMapPanelRowHeight = 16.0f;
constexpr float kMapPanelRowGap = 3.0f;
constexpr float kMapPanelFirstRow = 10.0f;
// Borders keep this many units apart.
constexpr double kBorderGap = 10.0;
// The fog start and end sliders both run from -20 to 20.
constexpr float kFogRange = 20.0f;
constexpr const char* kRenderMapTitle = "Render map to clipboard";
constexpr const char* kFitMinimapTip =
    "Fits the minimap to world borders, making it more precise. Remember to re-render it if you change the world "
    "borders.";
// Screen fractions of the music picker.
constexpr float kMusicListLeft = 0.15f;
// The music buttons fill rows from 0.15 to 0.95 of the width, the first row 0.05 down; rows are
// 0.033 apart for buttons 0.03 high.
constexpr float kMusicListTop = 0.05f;
constexpr float kMusicListRight = 0.95f;
constexpr float kMusicButtonHeight = 0.03f;
constexpr float kMusicRowStep = 0.033f;
constexpr float kMusicButtonPad = 0.005f;
// A music button is its name's width plus 0.005, never under 0.05; one wheel step moves the list
// by 0.1 of the screen.
constexpr float kMusicButtonMinWidth = 0.05f;
constexpr float kMusicWheelStep = 0.1f;
// Screen fractions of the soundscapes panel.
constexpr float kScapePanelWidth = 0.13f;
constexpr float kScapeFirstRow = 0.05f;
constexpr float kScapeRowStep = 0.022f;
constexpr float kScapeRowHeight = 0.02f;
constexpr float kScapeDefaultRight = 0.01f;
constexpr float kScapeNameRight = 0.11f;
constexpr float kScapeNamePad = 4.0f;  // pixels: a name's room inside its button

// Packs the channels as 0xAARRGGBB with full alpha; each keeps only its low 8 bits, so (255, 128,
// 0) gives 0xFFFF8000 and 256 gives 0 in its byte.
uint32_t opaqueColour(int32_t r, int32_t g, int32_t b) {
    return 0xFF000000u | (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           static_cast<uint32_t>(b & 0xFF);
}

bool mapPanelButton(View& v, float x1, float y1, float x2, float y2, const std::string& label, uint32_t fill,
                    const std::string& tooltip = std::string(), bool onRelease = false) {
    // Every panel button shares the font, black text and black outline; with onRelease the click
    // counts when the button is let go rather than pressed.
    return v.textButton(x1, y1, x2, y2, label, kMapPanelFont, onRelease, fill, true, false, editorpalette::kBlack,
                        tooltip, editorpalette::kBlack);
}

// The rows of the map settings panel, one below the other, in pixels.
class MapPanelRows {
public:
    // Width and height are at least 1, so the pixel-to-fraction divisions never divide by zero; y_
    // is kept in pixels from the screen's top.
    MapPanelRows(View& v, float top) : v_(v), w_(float(std::max(v.width(), 1))), h_(float(std::max(v.height(), 1))) {
        // top is a fraction of the screen: with a height of 600 and top 0.05, the first row starts
        // at 30 + 10 = 40 pixels.
        y_ = top * h_ + kMapPanelFirstRow;
    }
    // The next row's rectangle in fractions; a row as high as the label it holds at least.
    void next(float& x1, float& y1, float& x2, float& y2) {
        x1 = kMapPanelLeft / w_;
        x2 = kMapPanelRight / w_;
        y1 = y_ / h_;
        // The font height is a fraction of the screen, so it is scaled to pixels before the
        // 16-pixel minimum is applied. A 600-pixel screen and a 0.02 font give 12 pixels, so the
        // row stays 16 high and the next one starts 19 pixels lower.
        const float height = std::max(kMapPanelRowHeight, v_.getFontHeight(kMapPanelFont) * h_);
        y2 = (y_ + height) / h_;
        y_ += height + kMapPanelRowGap;
    }
    // A row-wide button whose white fill marks the setting as on; it returns true on the click and
    // leaves flipping the value to the caller.
    bool toggle(const std::string& label, bool on, const std::string& tooltip = std::string()) {
        float x1, y1, x2, y2;
        next(x1, y1, x2, y2);
        return mapPanelButton(v_, x1, y1, x2, y2, label, on ? editorpalette::kWhite : editorpalette::kButtonFill,
                              tooltip);
    }
    bool button(const std::string& label) {
        float x1, y1, x2, y2;
        next(x1, y1, x2, y2);
        return mapPanelButton(v_, x1, y1, x2, y2, label, editorpalette::kButtonFill);
    }
    // A button that opens a chooser or box of its own loop: on the release, so that loop
    // sees no part of the click.
    bool chooserButton(const std::string& label) {
        float x1, y1, x2, y2;
        next(x1, y1, x2, y2);
        return mapPanelButton(v_, x1, y1, x2, y2, label, editorpalette::kButtonFill, std::string(), true);
    }
    void label(const std::string& text) {
        float x1, y1, x2, y2;
        next(x1, y1, x2, y2);
        v_.drawText(x1, y1, text, kMapPanelFont, false, false, editorpalette::kBlack, 0);
    }
    // A label row and a slider field row on the value; true when it changed.
    bool field(const std::string& text, double& value, double minimum, double maximum) {
        label(text);
        float x1, y1, x2, y2;
        next(x1, y1, x2, y2);
        // The slider works on a float copy; the double is written back only when the slider
        // reports a change, so an untouched field keeps its full precision.
        float shown = static_cast<float>(value);
        if (!v_.floatSliderField(x1, y1, x2, y2, shown, static_cast<float>(minimum), static_cast<float>(maximum),
                                 false))
            return false;
        value = shown;
        return true;
    }
    // Three rows of 16 swatches (values 17 x i) on the channels; true when one was clicked.
    bool swatches(std::array<int32_t*, 3> channels) {
        bool changed = false;
        for (int32_t c = 0; c < 3; ++c) {
            float x1, y1, x2, y2;
            next(x1, y1, x2, y2);
            // The swatch of the current value: the channel is clamped to 0..255 and scaled to
            // 0..15, so 200 gives 3000 / 255 = 11, the swatch of value 187.
            const int32_t current = std::clamp(*channels[size_t(c)], 0, 255) * 15 / 255;
            const float step = (x2 - x1) / 16.0f;
            for (int32_t i = 0; i < 16; ++i) {
                const uint32_t value = static_cast<uint32_t>(17 * i);
                // Channel 0 is shifted into the red byte, 1 into green and 2 into blue; the
                // current swatch is drawn white instead of its colour.
                const uint32_t fill = i == current ? editorpalette::kWhite : 0xFF000000u | (value << (16 - 8 * c));
                const float left = x1 + step * static_cast<float>(i);
                if (v_.iconButton(left, y1, left + step, y2, nullptr, fill, false, std::string())) {
                    *channels[size_t(c)] = 17 * i;
                    changed = true;
                }
            }
        }
        return changed;
    }

private:
    View& v_;
    float w_, h_;
    float y_ = 0.0f;
};

// A border's new value kept within its range: the far border less the gap on one side, the
// map's edge on the other.
double keptBorder(double value, double low, double high) {
    // When the range is inverted, as when the bottom border is within 10 units of the map's top
    // edge, the lower limit is returned; otherwise a value of 120 in 10..100 becomes 100.
    if (high < low) return low;
    return std::clamp(value, low, high);
}

} // namespace

void applyWorldFog(World& world) {
    // A world without a view gets no fog set; its flag and values stay for the next call.
    if (!world.view) return;
    world.view->setFog(world.fogOn != 0, opaqueColour(world.fogR, world.fogG, world.fogB),
                       static_cast<float>(world.fogStartOffset), static_cast<float>(world.fogEndOffset));
}

std::string dialogueListing(const World& world) {
    std::string out;
    for (const Actor* actor : world.actors) {
        // Null entries, actors that are not bots and bots with no lines are skipped, so a world
        // holding only such actors gives an empty string.
        if (!actor || actor->type != ActorBot || actor->dialogue.empty()) continue;
        out += "Actor " + intToString(actor->id) + " " + actor->getDisplayName(true) + "\n";
        for (const DialogueNode& line : actor->dialogue) {
            if (line.firstFlag) continue;  // a reply: listed under the lines naming it
            out += "\t" + intToString(line.id) + " " + line.text + "\n";
            // For each reply id, all of the bot's nodes are scanned and every node with that id is
            // listed: an id with no node adds nothing, and two nodes sharing an id are both
            // listed.
            for (int32_t replyId : line.replyIds)
                for (const DialogueNode& reply : actor->dialogue)
                    if (reply.id == replyId) out += "\t\t" + intToString(reply.id) + " " + reply.text + "\n";
        }
    }
    return out;
}

void copyAllDialoguesToClipboard(const World& world) {
    const std::string listing = dialogueListing(world);
    if (!listing.empty()) platform::setClipboardText(listing);
}

bool mapPicturePath(const std::string& mapName, std::string& path) {
    // An unnamed map is named "untitled"; ".map" is cut only in that exact case, so
    // "caves/deep.map" becomes "caves/deep_minimap.png" while "deep.MAP" becomes
    // "deep.MAP_minimap.png".
    std::string name = mapName.empty() ? std::string("untitled") : mapName;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".map") == 0) name.resize(name.size() - 4);
    name += "_minimap.png";
    const ModConfig& config = getModConfig();
    // Only the main content outside developer mode goes under the documents folder; when there is
    // none the result is false and path is not written.
    if (config.activeMod.isMainMod && !isDevVersion()) {
        const std::optional<std::string> documents = platform::documentsFolder();
        if (!documents) return false;
        return mapNameToPath(*documents + "/Tallowfen/", name, path);
    }
    return mapNameToPath(config.getModFilePath("maps/"), name, path);
}

bool renderMapPicture(View& view, const std::string& mapName) {
    std::string path;
    bool written = false;
    // When no path is found, nothing is written and the failure message is shown without a path.
    if (mapPicturePath(mapName, path)) {
        const size_t slash = path.find_last_of('/');
        // The folders above the file are created before drawing; a path without a slash skips this
        // step.
        if (slash != std::string::npos) platform::createFolders(path.substr(0, slash));
        written = view.createMinimap(path);
    }
    view.showMessage(kRenderMapTitle,
                     written ? "The map picture was saved to " + platform::pathToShownText(path) : "The map picture could not be saved.");
    return written;
}

std::string pickMusic(View& v, const std::string& title) {
    (void)title;
    EditorModalLoop loop(v);
    // The names of every sound definition, plus one empty name whose button makes the result
    // empty.
    std::vector<std::string> names = listSoundDefinitionNames();
    names.emplace_back();
    SoundEngine& sound = getSoundEngine();
    // Any playing sound is stopped before the first preview.
    sound.stopAll();
    std::string result;
    float scroll = 0.0f;
    bool done = false;
    while (!done) {
        // A failed pass ends the loop, but this last frame is still drawn and its clicks still
        // count.
        if (!loop.beginPass()) done = true;
        // Scroll stays at 0 or below: one wheel direction moves the list up by 0.1 of the screen
        // per step, and the other moves it back no further than its starting place.
        scroll = std::min(0.0f, scroll + v.wheel * kMusicWheelStep);
        // Esc ends the picker with the last clicked name and does not stop the preview, as OK
        // does.
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            done = true;
        }
        if (mapPanelButton(v, 0.01f, 0.05f, 0.13f, 0.08f, "OK", editorpalette::kButtonFill)) {
            sound.stopAll();
            done = true;
        }
        float x = kMusicListLeft, y = kMusicListTop + scroll;
        for (const std::string& name : names) {
            // A name 0.02 wide gets a 0.05 button, the minimum; a name 0.1 wide gets 0.105.
            const float width = std::max(v.getTextWidth(name, kMapPanelFont) + kMusicButtonPad, kMusicButtonMinWidth);
            // A button that would pass 0.95 starts a new row unless it is first in its row, so a
            // very long name still gets a row of its own.
            if (x + width > kMusicListRight && x > kMusicListLeft) {
                x = kMusicListLeft;
                y += kMusicRowStep;
            }
            if (mapPanelButton(v, x, y, x + width, y + kMusicButtonHeight, name, editorpalette::kButtonFill)) {
                // Each click replaces the result and plays that sound after stopping the previous
                // one.
                result = name;
                sound.stopAll();
                sound.playSound(name, false, 1.0f, 1.0f);
            }
            // Each button is followed by a gap of a tenth of its own width.
            x += width * 1.1f;
        }
        loop.endPass(EditorModalLoop::Frame{editorpalette::kBlack, true, false});
    }
    loop.finish(false);
    return result;
}

void showMapSettingsPanel(Editor& editor, float top) {
    World* world = editor.world;
    // Without a view or a world nothing is drawn.
    if (!editor.view || !world) return;
    View& v = *editor.view;
    const float w = static_cast<float>(std::max(v.width(), 1));
    // The grey panel is 250 pixels wide and runs from top to the bottom of the screen; the rows
    // are laid over it.
    v.drawRect(0.0f, top, kMapPanelWidth / w, 1.0f, 0, editorpalette::kGrey);
    MapPanelRows rows(v, top);

    // The day light, or a fixed colour.
    if (rows.toggle("Sunlight", world->dayCycle != 0)) world->dayCycle = world->dayCycle ? 0 : 1;
    // The fixed light's swatches show only while sunlight is off; turning sunlight on keeps their
    // values.
    if (!world->dayCycle) rows.swatches({&world->fixedLightR, &world->fixedLightG, &world->fixedLightB});

    // The borders (bottom, right, top, left), 10 units apart and inside the map.
    const double size = world->getMapSize();
    double* b = world->borders;
    // Each border is edited through a copy and written back clamped against the other side as it
    // stands now, so a top moved this frame already bounds the bottom below it. With a map size of
    // 100 and the bottom at -50, the top can go from -40 to 100.
    double value = b[2];
    if (rows.field("Limit size Top:", value, b[0] + kBorderGap, size))
        b[2] = keptBorder(value, b[0] + kBorderGap, size);
    value = b[0];
    // The bottom runs from -size to the top less 10, so with the top at 30 it stops at 20.
    if (rows.field("Limit size Bottom:", value, -size, b[2] - kBorderGap))
        b[0] = keptBorder(value, -size, b[2] - kBorderGap);
    value = b[3];
    // Left and right follow the same rule, with the right border at index 1 and the left at index
    // 3.
    if (rows.field("Limit size Left:", value, -size, b[1] - kBorderGap))
        b[3] = keptBorder(value, -size, b[1] - kBorderGap);
    value = b[1];
    if (rows.field("Limit size Right:", value, b[3] + kBorderGap, size))
        b[1] = keptBorder(value, b[3] + kBorderGap, size);

    // Fog, applied at once.
    if (rows.toggle("Fog", world->fogOn != 0)) {
        // Turning fog on or off reaches the view at once, as does each colour or distance change
        // below.
        world->fogOn = world->fogOn ? 0 : 1;
        applyWorldFog(*world);
    }
    // The fog's colour and distances are shown only while fog is on.
    if (world->fogOn) {
        if (rows.swatches({&world->fogR, &world->fogG, &world->fogB})) applyWorldFog(*world);
        if (rows.field("Fog start:", world->fogStartOffset, -kFogRange, kFogRange)) applyWorldFog(*world);
        if (rows.field("Fog end:", world->fogEndOffset, -kFogRange, kFogRange)) applyWorldFog(*world);
    }

    // The minimap fitted to the borders or loaded, the map's picture, the dialogues as text.
    if (rows.toggle("Fit minimap to borders", world->minimapFitsBorders != 0, kFitMinimapTip))
        world->minimapFitsBorders = world->minimapFitsBorders ? 0 : 1;
    // The picker opens on the button's release, and the mouse buttons are cleared so its first
    // frame sees none held.
    if (rows.chooserButton("Load minimap")) {
        v.clearMouseButtons();
        const std::string picture = pickImage(v, "minimaps", world->minimapImage, false);
        // The picker runs frames of its own, so the world is read again from the editor; with none
        // left, the panel ends at once.
        world = editor.world;
        if (!world) return;
        world->minimapImage = picture;
    }
    if (rows.chooserButton(kRenderMapTitle)) {
        v.clearMouseButtons();
        // The picture is drawn with the current view, and the outcome is told in its own message.
        renderMapPicture(v, editor.mapName);
    }
    if (rows.button("Copy all dialogues to clipboard")) copyAllDialoguesToClipboard(*world);

    // The music, shown in its button.
    const std::string music = world->getMusic();
    // The button shows the current music in brackets, or plain "Set music" when the world has
    // none.
    if (rows.chooserButton(music.empty() ? std::string("Set music") : "Set music (" + music + ")")) {
        v.clearMouseButtons();
        // When Esc is pressed with no name clicked the result is empty, and that empty name is
        // stored as the world's music.
        const std::string chosen = pickMusic(v, "music");
        world = editor.world;
        if (!world) return;
        world->setMusic(chosen);
    }
}

void showSoundscapesPanel(Editor& editor, float top) {
    World* world = editor.world;
    if (!editor.view || !world) return;
    View& v = *editor.view;
    // The choice is kept in the editor, so it lasts from frame to frame.
    int32_t& chosenSoundscape = editor.soundscapeChoice;
    const float w = static_cast<float>(std::max(v.width(), 1));

    // The list: default button, name, colour.
    v.drawRect(0.0f, top, kScapePanelWidth, 1.0f, 0, editorpalette::kGrey);
    float y = top + kScapeFirstRow;
    for (const SoundScape& scape : soundScapeTable) {
        const int32_t id = scape.id;
        // The narrow left button makes the soundscape the world's default; the default's button is
        // drawn white.
        if (v.iconButton(0.0f, y, kScapeDefaultRight, y + kScapeRowHeight, nullptr,
                         world->defaultSoundscape == id ? editorpalette::kWhite : editorpalette::kButtonFill, false,
                         "Make into default"))
            world->defaultSoundscape = id;
        // The name is fitted to 0.1 of the screen less 4 pixels, its button's width with room left
        // at the edges.
        const std::string label =
            v.fitText(scape.name, kMapPanelFont, kScapeNameRight - kScapeDefaultRight - kScapeNamePad / w);
        if (mapPanelButton(v, kScapeDefaultRight, y, kScapeNameRight, y + kScapeRowHeight, label,
                           chosenSoundscape == id ? editorpalette::kWhite : editorpalette::kButtonFill))
            chosenSoundscape = id;
        // The row ends in a swatch of the soundscape's colour, from 0.11 to the panel's edge.
        v.drawRect(kScapeNameRight, y, kScapePanelWidth, y + kScapeRowHeight, 0,
                   opaqueColour(scape.r, scape.g, scape.b));
        y += kScapeRowStep;
    }

    // The grid of the painted soundscapes over the map.
    world->drawSoundscapeGrid();

    // Painting with the left button held, off the panel and below the toolbar.
    if (v.isMouseDown() && !v.isMouseOver(0.0f, top, kScapePanelWidth, 1.0f) && v.getMouseY() >= top) {
        // The pointer is mapped onto the world's z = 0 plane, and the soundscape is painted at
        // that x and y on every frame the button stays down, so dragging paints a trail.
        const vmath::Vector3 p = v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), 0.0f);
        world->setSoundscapeAt(static_cast<uint8_t>(chosenSoundscape), p.x, p.y);
    }
}
