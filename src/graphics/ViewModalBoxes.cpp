// Screens that stop the game: the message and question boxes and the error box run loops
// of their own (pump the window, draw the last scene with the box over it, present) until
// the player answers, while the world stands still; the loading screens present one frame
// at once. Also the floating texts over the world, drawn by every GUI pass. Boxes never
// block a headless run: without a window, or with dialogs off, they log and answer their
// default at once; a scripted view answers through its test hook or runs the real loop.
// Main thread only.
#include <algorithm>
#include <cstdio>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/Timer.h"
#include "graphics/GuiDrawCommand.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/LoadedTexture.h"
#include "graphics/TextBreaks.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "graphics/ViewPixels.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace {

using viewpixels::kWhite;
using viewpixels::safeSize;

constexpr int32_t kSectionShowError = 63;  // view_showerror
using keys::kEnter;
using keys::kControl;
using keys::kEscape;
constexpr uint32_t kButtonColour = 0xFFD6CDBCu;
constexpr const char* kButtonSound = "click2";

// The shared layout of the boxes.
struct BoxLayout {
    float padX = 0, padY = 0, fh5 = 0;
    float left = 0, right = 0, top = 0, rowY = 0;
    float textW = 0, contentH = 0, boxH = 0;
    bool whole = false;  // the text uncut above the button row, the box inside the window
};

// The widest a box's text may be: the window less the box's frame and padding.
float widestBoxText(float padX) {
    return 1.0f - 6 * padX;
}

// The widest word of the text in the reading font: a word is never broken, so the box is at
// least that wide (a folder's path in a crash report, say). Words as the layout splits them.
float widestWord(View& view, const std::string& text) {
    float widest = 0.0f;
    for (size_t at = 0; at < text.size();) {
        const size_t end = textbreaks::wordEnd(text, at);
        if (end > at) widest = std::max(widest, view.getTextWidth(text.substr(at, end - at), kReadingFont));
        at = end + 1;
    }
    return widest;
}

// The width of a question's button row: both buttons and the gap between them.
float questionRowWidth(View& view, const std::string& yesLabel, const std::string& noLabel) {
    const float gap = 3 * view.getFontScale() * 10 / safeSize(view.width());
    return view.getTextWidth(noLabel, kDisplayFont) + gap + view.getTextWidth(yesLabel, kDisplayFont);
}

// rowW: the width of the button row (the buttons and the gaps between them). The text is
// wrapped 340 px wide, or as wide as its widest word or the button row where one is wider
// (no wider than the window leaves room for); the box is as wide, or as its title. A text
// taller than the window leaves room for is cut at the button row.
BoxLayout measureBox(View& view, const std::string& title, const std::string& text, float rowW) {
    const float W = safeSize(view.width()), H = safeSize(view.height());
    const float s = view.getFontScale();
    BoxLayout b;
    b.padX = s * 10 / W;
    b.padY = s * 10 / H;
    b.fh5 = view.getFontHeight(kDisplayFont);
    const float widest = std::max(widestWord(view, text) + b.padX, rowW);
    b.textW = std::max(s * 340 / W, std::min(widest, widestBoxText(b.padX)));
    const float contentW = std::max(b.textW, view.getTextWidth(title, kDisplayFont));
    const float boxW = contentW + 2 * b.padX;
    const float textH = view.getTextHeight(text, kReadingFont, b.textW);
    b.contentH = std::min(b.fh5 + textH, 0.9f);
    b.boxH = b.fh5 + 2 * b.padY + b.contentH;
    b.top = std::max(s * 10 / H, 0.5f - b.boxH / 2);
    b.left = 0.5f - boxW / 2;
    b.right = b.left + boxW;
    b.rowY = b.top + b.contentH + b.padY;
    // Whole as the layout check measures the text drawn in its box: its last line above the box's end.
    GuiDrawCommand drawn;
    drawn.kind = GuiDrawKind::Text;
    drawn.points[0] = {b.left + b.padX, b.top + b.fh5};
    drawn.points[1] = {b.right, b.top + b.contentH};
    drawn.text = text;
    drawn.font = kReadingFont;
    const float inkBottom = view.measureTextForLayout(drawn).ink.bottom;
    b.whole = b.fh5 + textH <= 0.9f && inkBottom <= (b.top + b.contentH) * H + 1.0f && b.top + b.boxH <= 1.0f;
    return b;
}

// The box measured and drawn: its frame, title and text.
BoxLayout layoutBox(View& view, const std::string& title, const std::string& text, float rowW) {
    const BoxLayout b = measureBox(view, title, text, rowW);
    view.drawRect(b.left - b.padX, b.top - b.padY, b.right + b.padX, b.top + b.boxH, 0xFF685745u, 0xFF1A0F04u);
    view.drawText(b.left + b.padX, b.top - b.padY, title, kDisplayFont, false, false, 0xFFA5A62Eu, 0);
    view.drawTextBox(b.left + b.padX, b.top + b.fh5, b.right, b.top + b.contentH, text, kReadingFont, 0x80FFFFFFu);
    return b;
}

// A button of the box's row ending at `right`; its left edge goes to `left`.
bool boxButton(View& view, const BoxLayout& b, float right, const char* label, float& left) {
    left = right - view.getTextWidth(label, kDisplayFont);
    return view.menuButton(left, b.rowY, right, b.rowY + b.fh5, label, kDisplayFont, kButtonColour, kWhite,
                           kButtonSound, "");
}

// A box that cannot be shown: its text to stderr, and to the log unless the caller has
// logged it already.
void logUnshownBox(const std::string& caption, const std::string& text, bool alreadyLogged) {
    if (!alreadyLogged) getGameLog().writeText(caption).writeText(": ").writeLine(text);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

bool View::boxesHeadless() const {
    if (script_) return !script_->runModalBoxes;
    return platform::dialogsDisabled() || !window_ || !device;
}

bool View::messageBox(const std::string& caption, const std::string& text, bool okOnly) {
    if (script_ && script_->onMessageBox) return script_->onMessageBox(caption, text, okOnly);
    if (boxesHeadless()) {
        logUnshownBox(caption, text, false);
        return okOnly;
    }
    return runBoxLoop(caption, text, okOnly, false);
}

bool View::questionBox(const std::string& caption, const std::string& text, const std::string& yesLabel,
                       const std::string& noLabel, bool* answered, bool enterAnswersYes) {
    if (answered) *answered = false;
    if (script_ && script_->onMessageBox) {
        if (answered) *answered = true;
        return script_->onMessageBox(caption, text, false);
    }
    if (boxesHeadless()) {
        logUnshownBox(caption, text, false);
        return false;
    }
    return runBoxLoop(caption, text, false, false, yesLabel, noLabel, answered, enterAnswersYes);
}

bool View::questionBoxShowsWhole(const std::string& caption, const std::string& text, const std::string& yesLabel,
                                 const std::string& noLabel) {
    // A box answered without being drawn has nothing to show.
    if ((script_ && script_->onMessageBox) || boxesHeadless()) return true;
    return measureBox(*this, caption, text, questionRowWidth(*this, yesLabel, noLabel)).whole;
}

std::string View::fitBoxWords(const std::string& text) {
    if ((script_ && script_->onMessageBox) || boxesHeadless()) return text;
    // A word and the padding after it within the box's widest text (measureBox).
    const float padX = getFontScale() * 10 / safeSize(width());
    const float widestShown = widestBoxText(padX) - padX;
    std::string fitted;
    fitted.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // Words as the layout splits them: a tab inside a word is no break there.
        const size_t end = textbreaks::wordEnd(text, at);
        const std::string word = text.substr(at, end - at);
        // fitText measures a long word's heads only up to the first too wide.
        fitted += fitText(word, kReadingFont, widestShown);
        if (end < text.size()) fitted += text[end];
        at = end + 1;
    }
    return fitted;
}

void View::showMessage(const std::string& title, const std::string& text) {
    for (GuiDrawLayer& layer : drawLayers_) layer.count = 0;
    messageBox(title, text, true);
}

bool View::runBoxLoop(const std::string& title, const std::string& text, bool okOnly, bool errorBox,
                      const std::string& yesLabel, const std::string& noLabel, bool* answered,
                      bool enterAnswersYes) {
    const float W = safeSize(width()), H = safeSize(height());
    endInputFrame();
    // A box opened by a press: that press's release is no click on the box's buttons.
    dropReleaseOfHeldPress();
    // Input still waiting was meant for the frame under the box: it acts once the box is
    // answered. That frame stays under the box as it was queued, its edit boxes shown but
    // out of reach.
    beginModalInput();
    FrameUnderBox under = freezeFrameUnderBox();
    const int callersLayer = drawLayer;
    Timer timer;
    timer.start();
    bool result = false;
    setCursor(0);
    for (bool done = false; !done;) {
        const float dt = static_cast<float>(timer.getDelta());
        const bool quit = !pumpMessages();
        // The world stands still under the box, but its sounds start, fade and end.
        getSoundEngine().update(dt, 0.0f, 0.0f);
        drawFrameUnderBox(under);
        drawLayer = 2;
        const float rowW = okOnly ? getTextWidth("OK", kDisplayFont) : questionRowWidth(*this, yesLabel, noLabel);
        const BoxLayout b = layoutBox(*this, title, text, rowW);
        float left = b.right;
        if (okOnly) {
            if (boxButton(*this, b, b.right, "OK", left) || isKeyPressed(kEscape)) {
                result = true;
                done = true;
            }
        } else {
            // Enter is the box's default answer: yes, unless the caller made the safe one the default.
            const bool enter = isKeyPressed(kEnter);
            if (boxButton(*this, b, b.right, noLabel.c_str(), left) || isKeyPressed(kEscape) ||
                (enter && !enterAnswersYes)) {
                result = false;
                done = true;
            }
            float yesLeft = left;
            if (!done && (boxButton(*this, b, left - 3 * b.padX, yesLabel.c_str(), yesLeft) || enter)) {
                result = true;
                done = true;
            }
        }
        if (errorBox)
            noMoreErrors = checkbox(b.left, b.rowY, b.left + 30 / W, b.rowY + 30 / H, noMoreErrors, "",
                                    "Don't show more errors", 0, kWhite);
        if (isKeyDown(kControl) && isKeyPressed('C')) platform::setClipboardText(text);
        if (modalBoxPass) modalBoxPass(this);

        if (device && !deviceLost) {
            device->clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xFF0A0A0Au, 1.0f, 0);
            device->beginScene();
            if (currentWorld && currentWorld->view == this) renderScene(dt);
            renderGui();
            applyCursor();
            device->endScene();
            device->present();
            ++framesPresented;
        } else {
            for (GuiDrawLayer& layer : drawLayers_) layer.count = 0;
            tooltip.clear();
        }
        endInputFrame();
        if (quit) {
            // Closing the window answers false; the main loop sees the quit next.
            result = false;
            done = true;
        } else if (done && answered) {
            *answered = true;
        }
    }
    clearKeys();
    clearMouseButtons();
    dropReleaseOfHeldPress();
    drawLayer = callersLayer;
    thawFrameUnderBox(under);
    endModalInput();
    return result;
}

View::FrameUnderBox View::freezeFrameUnderBox() {
    FrameUnderBox under;
    for (size_t layer = 0; layer < drawLayers_.size(); ++layer) {
        const GuiDrawLayer& queued = drawLayers_[layer];
        under.layers[layer].assign(queued.commands.begin(), queued.commands.begin() + queued.count);
    }
    under.boxes.swap(editBoxEntries);
    for (const EditBoxEntry& entry : under.boxes) {
        EditBoxState& state = editBoxPool[static_cast<size_t>(entry.state)];
        under.focus.push_back(state.focus);
        state.focus = false;
        state.frozen = true;
    }
    return under;
}

void View::drawFrameUnderBox(const FrameUnderBox& under) {
    const int layerBefore = drawLayer;
    const GuiDrawRole roleBefore = drawRole;
    for (size_t layer = 0; layer < under.layers.size(); ++layer) {
        drawLayer = static_cast<int>(layer);
        for (const GuiDrawCommand& command : under.layers[layer]) {
            drawRole = command.role;
            addDrawCommand(command);
        }
    }
    drawRole = roleBefore;
    // The frame's edit boxes as they stood, over its GUI as renderGui draws them; no press,
    // pointer or wheel reaches them. A box that starts on the scene alone shows none.
    const bool frameKept = std::any_of(under.layers.begin(), under.layers.end(),
                                       [](const std::vector<GuiDrawCommand>& layer) { return !layer.empty(); });
    if (!frameKept) {
        drawLayer = layerBefore;
        return;
    }
    drawLayer = 2;
    const bool pressed = leftPressed, down = leftDown, downBefore = leftDownPrev;
    const int x = mouseX, y = mouseY;
    const float turned = wheel;
    leftPressed = leftDown = leftDownPrev = false;
    mouseX = mouseY = -1;
    wheel = 0.0f;
    for (const EditBoxEntry& entry : under.boxes) renderEditBox(editBoxPool[static_cast<size_t>(entry.state)]);
    leftPressed = pressed;
    leftDown = down;
    leftDownPrev = downBefore;
    mouseX = x;
    mouseY = y;
    wheel = turned;
    drawLayer = layerBefore;
}

void View::thawFrameUnderBox(FrameUnderBox& under) {
    for (size_t i = 0; i < under.boxes.size(); ++i) {
        EditBoxState& state = editBoxPool[static_cast<size_t>(under.boxes[i].state)];
        state.frozen = false;
        state.focus = under.focus[i];
    }
    // Boxes the box's own passes made and still hold follow the frame's.
    under.boxes.insert(under.boxes.end(), editBoxEntries.begin(), editBoxEntries.end());
    editBoxEntries.swap(under.boxes);
}

void View::runErrorBox(const std::string& text) {
    if (boxesHeadless()) {
        logUnshownBox("Error!", text, true);
        return;
    }
    runBoxLoop("Error!", text, true, true);
}

namespace {

// The error box over the view; `logged` when the caller has written the text to the log.
void showErrorBox(const std::string& text, bool logged) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionShowError);
    View* view = theView;
    if (!view || !view->ready || view->errorBoxOpen || !view->device || view->deviceResetting) {
        // The caller is never left without a report. reportError has logged the text.
        platform::showMessageBox("Error", text, {}, 0, true);
        profiler.endSection();
        return;
    }
    if (view->noMoreErrors) {
        profiler.endSection();
        return;
    }
    if (!logged) getGameLog().writeText(text).writeText("\n");
    // A box asked for over a whole frame keeps it under the box; otherwise the box starts on
    // the scene alone, not on part of a frame.
    if (!view->takeWholeFrameUnderNextBox()) view->clearDrawLayers();
    view->errorBoxOpen = true;
    // The box's loop lets the keys and buttons go (and gives back those the input waiting
    // under it holds).
    view->runErrorBox(text);
    view->errorBoxOpen = false;
    profiler.endSection();
}

} // namespace

void view_showerror(const std::string& text) { showErrorBox(text, false); }

void view_showReportedError(const std::string& text) {
    // reportError wrote the text; its line ends here.
    if (text.empty() || text.back() != '\n') getGameLog().writeText("\n");
    showErrorBox(text, true);
}

// ---- loading screens ----

namespace {

// The active mod's logo, drawn with its lower edge on the screen's middle; null when the
// mod has none. The caller gives the reference back.
LoadedTexture* drawModLogo(View& view) {
    const std::string& path = getModConfig().activeMod.picturePath;
    if (path.empty()) return nullptr;
    LoadedTexture* logo = view.lookForTexture(path, false, "", true);
    const float s = view.getFontScale();
    view.drawImage(0.5f, 0.5f - view.getImageHeight(logo) * s / 2, logo, true, s, 0.0f);
    return logo;
}

} // namespace

void View::showLoadingMessage(const std::string& text) {
    getGameLog().writeText(text).writeText("\n");
    const float H = safeSize(height());
    const int savedLayer = drawLayer;
    drawLayer = 0;
    LoadedTexture* logo = drawModLogo(*this);
    drawText(0.5f, 0.5f + 10 / H, text, kBodyFont, true, true, kWhite, 0);
    if (device && !deviceLost) {
        device->clear({}, platform::ClearTarget, 0xFF000000u, 1.0f, 0);
        device->beginScene();
        device->setRenderState(platform::RenderState::Lighting, 0);
        applyGuiTransform();
        executeDrawLayer(0);
        device->endScene();
        device->present();
    } else {
        drawLayers_[0].count = 0;
    }
    ++framesPresented;
    drawLayer = savedLayer;
    if (logo) logo->release();
}

void View::showLoadingProgress(const std::string& text, int percent) {
    getGameLog().writeText(text).writeText(" ").writeText(std::to_string(percent)).writeText("\n");
    endInputFrame();
    Timer timer;
    timer.start();
    setCursor(0);
    getSoundEngine().update(static_cast<float>(timer.getDelta()), 0.0f, 0.0f);
    const float W = safeSize(width()), H = safeSize(height());
    const float s = getFontScale();
    float barW = s * 256 / W;
    const float barH = s * 20 / H;
    LoadedTexture* logo = drawModLogo(*this);
    if (logo) barW = s * getImageWidth(logo);
    const float gap = s * 5 / H;
    const float left = 0.5f - barW / 2, right = 0.5f + barW / 2;
    const float top = 0.5f + gap, bottom = top + barH;
    drawRect(left, top, right, bottom, 0xFF978B77u, 0xFF000000u);
    drawRect(left + 1 / W, top + 1 / H, left + (barW - 1 / W) * static_cast<float>(percent) / 100, bottom - 1 / H, 0,
             0xFF4A4A35u);
    drawText(0.5f, 0.5f + gap + barH / 2, text, kBodyFont, true, true, kWhite, 0);
    if (device && !deviceLost) {
        device->clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xFF0A0A0Au, 1.0f, 0);
        device->beginScene();
        renderGui();
        applyCursor();
        device->endScene();
        device->present();
    } else {
        for (GuiDrawLayer& layer : drawLayers_) layer.count = 0;
    }
    ++framesPresented;
    endInputFrame();
    clearKeys();
    clearMouseButtons();
    if (logo) logo->release();
}

// ---- floating texts ----

void View::renderFloatingTexts() {
    const float W = safeSize(width()), H = safeSize(height());
    const uint32_t now = guiTickCount();
    for (int listIndex = 0; listIndex < 2; ++listIndex) {
        std::vector<FloatingText>& list = floatingTexts[static_cast<size_t>(listIndex)];
        for (size_t i = 0; i < list.size();) {
            FloatingText& f = list[i];
            if (!f.started) {
                f.startTick = now;
                f.started = true;
            }
            const float t = static_cast<float>(now - f.startTick) * 0.001f;
            const float half = f.duration * 0.5f;
            uint32_t alpha = 255;
            if (t > half) alpha = static_cast<uint32_t>(std::clamp((1.0f - (t - half) / half) * 255.0f, 0.0f, 255.0f));
            float x = f.x, y = f.y;
            if (listIndex == 0) {
                const vmath::Vector3 point{f.x, f.y, f.z};
                x = worldToScreenX(point);
                y = worldToScreenY(point);
            }
            const float risen = y - t * t * f.riseSpeed * 0.03f;
            drawText(x + 2 / W, risen + 2 / H, f.text, kDisplayFont, true, true, alpha << 24, 0);
            drawText(x, risen, f.text, kDisplayFont, true, true, (alpha << 24) + (f.colour & 0x00FFFFFFu), 0);
            if (t > f.duration) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
}
