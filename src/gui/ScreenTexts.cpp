// Screen texts: the scripts' full-screen slideshow. Each text is a picture centred on a
// black screen with the text laid over it and an optional portrait; the texts show one at
// a time, fading in, and cross-fade to the next when the player moves forward. After the
// last one fades out the list is emptied. While the list is not empty the session calls
// this window instead of drawing the world, and the window draws and presents its own
// frame; the world, the ambient, music and voice sounds (categories 1-3) wait meanwhile.
//
// A ScreenText is used as the script action filled it: the text, the picture path (second
// text), the text box's width and top as factors of the picture (first, second), the text
// colour (number), the fade 0..1 (shownTime), the portrait name (third text), the
// portrait's centre as factors of the picture (third, fourth) and its scale (fifth).
// Numbers that are not finite count as their neutral value.
//
// The window keeps `screenTextIndex` (the text shown), `screenTextTransition` (a
// cross-fade from it to the next runs) and the loaded picture, which two texts in a row
// with the same path share.
#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/FeedbackForm.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/DirectXErrors.h"
#include "singleplayer/FrameRender.h"
#include "sound/SoundEngine.h"

namespace screentexts {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kClearColour = 0xFF000000u;
constexpr int kTextFont = 5;
constexpr int kKeyBackspace = 0x08, kKeyEnter = 0x0D, kKeySpace = 0x20, kKeyLeft = 0x25, kKeyRight = 0x27;
constexpr float kSingleTextSpeed = 0.4f, kSeveralTextsSpeed = 1.0f;  // fade per second
constexpr float kButtonSize = 64.0f;                                 // px
constexpr float kPortraitWidth = 90.0f, kPortraitHeight = 141.0f;    // px
constexpr float kPortraitScale = 1.5f;
constexpr float kPortraitTopV = 55.0f / 256.0f;  // the portrait's top rows are left out
constexpr const char* kPortraitFolder = "graphics/portraits/";
constexpr int kPausedCategories[] = {1, 2, 3};

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

uint32_t alphaByte(double fade) {
    return static_cast<uint32_t>(std::clamp(finiteOr(fade, 0.0), 0.0, 1.0) * 255.0);
}

} // namespace
} // namespace screentexts

void FerrowsGUI::closeScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts) {
    for (int category : screentexts::kPausedCategories) getSoundEngine().resumeCategory(category);
    for (SinglePlayer::ScreenText& entry : screenTexts) {
        if (entry.portrait) entry.portrait->release();
        entry.portrait = nullptr;
    }
    screenTextPicturePath.clear();
    if (screenTextPicture) screenTextPicture->release();
    screenTextPicture = nullptr;
    screenTextTransition = false;
    screenTexts.clear();
    screenTextIndex = 0;
}

namespace screentexts {
namespace {

// What the window's steps share within one frame.
struct ScreenTextFrame {
    float s = 1.0f;            // the font scale
    float W = 1.0f, H = 1.0f;  // the screen in pixels
    double step = 0.0;         // the fade this frame
    int32_t count = 0;         // the texts in the list
};

void fadeInScreenText(SinglePlayer::ScreenText& entry, const ScreenTextFrame& sf) {
    entry.shownTime = std::min(1.0, finiteOr(entry.shownTime, 0.0) + sf.step);
}

// The text's portrait, centred at its factors of the picture, faded with the text.
void drawScreenTextPortrait(View& v, const ScreenTextFrame& sf, SinglePlayer::ScreenText& entry, float left,
                            float top, float pictureWidth, float pictureHeight, double fade) {
    if (!entry.portrait) entry.portrait = v.lookForTexture(kPortraitFolder + entry.thirdText, false, kGuiFallbackTexture);
    const float scale = sf.s * static_cast<float>(finiteOr(entry.fifth, 1.0)) * kPortraitScale;
    const float halfWidth = kPortraitWidth * scale * 0.5f;    // px
    const float halfHeight = kPortraitHeight * scale * 0.5f;  // px
    const float centreX = (left + pictureWidth * static_cast<float>(finiteOr(entry.third, 0.5))) * sf.W;
    const float centreY = (top + pictureHeight * static_cast<float>(finiteOr(entry.fourth, 0.5))) * sf.H;
    const uint32_t tint = 0x00FFFFFFu | (alphaByte(fade) << 24);
    GuiVertex quad[4];
    const float xs[4] = {centreX - halfWidth, centreX + halfWidth, centreX - halfWidth, centreX + halfWidth};
    const float ys[4] = {centreY - halfHeight, centreY - halfHeight, centreY + halfHeight, centreY + halfHeight};
    const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float vs[4] = {kPortraitTopV, kPortraitTopV, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        quad[k].x = xs[k];
        quad[k].y = ys[k];
        quad[k].colour = tint;
        quad[k].u = us[k];
        quad[k].v = vs[k];
    }
    v.drawQuad(entry.portrait, quad);
}

// One text at its fade: the picture centred (looked up again when the path changes), the
// text box over it and the portrait.
void drawScreenText(FerrowsGUI& gui, View& v, const ScreenTextFrame& sf, SinglePlayer::ScreenText& entry) {
    const double fade = std::clamp(finiteOr(entry.shownTime, 0.0), 0.0, 1.0);
    if (entry.secondText != gui.screenTextPicturePath || !gui.screenTextPicture) {
        gui.screenTextPicturePath = entry.secondText;
        if (gui.screenTextPicture) gui.screenTextPicture->release();
        gui.screenTextPicture = v.lookForTexture(gui.screenTextPicturePath, false, kGuiFallbackTexture);
    }
    const float pictureWidth = v.getImageWidth(gui.screenTextPicture) * sf.s;
    const float pictureHeight = v.getImageHeight(gui.screenTextPicture) * sf.s;
    const float left = 0.5f - pictureWidth * 0.5f, top = 0.5f - pictureHeight * 0.5f;
    v.drawImageRect(left, top, left + pictureWidth, top + pictureHeight, gui.screenTextPicture, kWhite,
                    static_cast<float>(fade), nullptr, true);

    const float textWidth = pictureWidth * static_cast<float>(finiteOr(entry.first, 1.0));
    const float textLeft = 0.5f - textWidth * 0.5f;
    const float textTop = top + pictureHeight * static_cast<float>(finiteOr(entry.second, 0.0));
    const uint32_t colour = (static_cast<uint32_t>(entry.number) & 0x00FFFFFFu) | (alphaByte(fade) << 24);
    v.drawTextBox(textLeft, textTop, textLeft + textWidth, std::max(textTop, top + pictureHeight), entry.text,
                  kTextFont, colour);
    if (!entry.thirdText.empty()) drawScreenTextPortrait(v, sf, entry, left, top, pictureWidth, pictureHeight, fade);
}

// The current text, and during a cross-fade the next one; a finished cross-fade moves on.
// False when that went past the last text (the texts are then closed).
bool showCurrentScreenTexts(FerrowsGUI& gui, View& v, const ScreenTextFrame& sf,
                            std::vector<SinglePlayer::ScreenText>& screenTexts) {
    SinglePlayer::ScreenText& current = screenTexts[static_cast<size_t>(gui.screenTextIndex)];
    if (!gui.screenTextTransition) {
        fadeInScreenText(current, sf);
        drawScreenText(gui, v, sf, current);
        return true;
    }
    current.shownTime = finiteOr(current.shownTime, 0.0) - sf.step;
    if (current.shownTime < 0.0) {
        ++gui.screenTextIndex;
        gui.screenTextTransition = false;
        if (gui.screenTextIndex >= sf.count) {
            gui.closeScreenTexts(screenTexts);
            return false;
        }
        SinglePlayer::ScreenText& following = screenTexts[static_cast<size_t>(gui.screenTextIndex)];
        fadeInScreenText(following, sf);
        drawScreenText(gui, v, sf, following);
        return true;
    }
    drawScreenText(gui, v, sf, current);
    if (gui.screenTextIndex + 1 < sf.count) {
        SinglePlayer::ScreenText& following = screenTexts[static_cast<size_t>(gui.screenTextIndex) + 1];
        fadeInScreenText(following, sf);
        drawScreenText(gui, v, sf, following);
    }
    return true;
}

// The backward button (or Left, Backspace), shown after the first text or during a
// cross-fade: back to the text before, or the cross-fade undone, at full strength.
void screenTextBackward(FerrowsGUI& gui, View& v, const ScreenTextFrame& sf,
                        std::vector<SinglePlayer::ScreenText>& screenTexts) {
    if (!(gui.screenTextIndex > 0 || gui.screenTextTransition)) return;
    const float buttonWidth = kButtonSize / sf.W, buttonHeight = kButtonSize / sf.H;
    const float buttonTop = 1.0f - 1.5f * buttonHeight;
    const float left = 0.5f - 1.25f * buttonWidth;
    const bool clicked = v.imageButton(left, buttonTop, left + buttonWidth, buttonTop + buttonHeight,
                                       gui.texture(GuiTexture::Backward0), gui.texture(GuiTexture::Backward1), "",
                                       false, false);
    const bool key = v.isKeyPressed(kKeyLeft) || v.isKeyPressed(kKeyBackspace);
    if (!(clicked || key)) return;
    v.clearKey(kKeyLeft);
    v.clearKey(kKeyBackspace);
    if (clicked) v.clearMouseButtons();
    if (!gui.screenTextTransition && gui.screenTextIndex > 0) --gui.screenTextIndex;
    screenTexts[static_cast<size_t>(gui.screenTextIndex)].shownTime = 1.0;
    gui.screenTextTransition = false;
}

// The forward button (or Space, Enter, Right): the cross-fade to the next text starts (one
// running is finished at once). False when that went past the last text (closed).
bool screenTextForward(FerrowsGUI& gui, View& v, const ScreenTextFrame& sf,
                       std::vector<SinglePlayer::ScreenText>& screenTexts) {
    const float buttonWidth = kButtonSize / sf.W, buttonHeight = kButtonSize / sf.H;
    const float buttonTop = 1.0f - 1.5f * buttonHeight;
    const float left = 0.5f + 0.25f * buttonWidth;
    const bool clicked = v.imageButton(left, buttonTop, left + buttonWidth, buttonTop + buttonHeight,
                                       gui.texture(GuiTexture::Forward0), gui.texture(GuiTexture::Forward1), "", false,
                                       false);
    const bool key = v.isKeyPressed(kKeySpace) || v.isKeyPressed(kKeyEnter) || v.isKeyPressed(kKeyRight);
    if (!(clicked || key)) return true;
    for (int k : {kKeySpace, kKeyEnter, kKeyRight}) v.clearKey(k);
    if (clicked) v.clearMouseButtons();
    if (gui.screenTextTransition) {
        ++gui.screenTextIndex;
        if (gui.screenTextIndex >= sf.count) {
            gui.closeScreenTexts(screenTexts);
            return false;
        }
    }
    if (gui.screenTextIndex + 1 < sf.count) screenTexts[static_cast<size_t>(gui.screenTextIndex) + 1].shownTime = 0.0;
    gui.screenTextTransition = true;
    return true;
}

// The window's frame of its own: the feedback form, then the queued GUI on a black screen.
void presentScreenTextFrame(View& v) {
    runFeedbackForm(&v);
    bool drawn = false;
    if (v.device && !v.deviceLost) {
        v.device->clear({}, platform::ClearTarget | platform::ClearZBuffer, kClearColour, 1.0f, 0);
        if (v.device->beginScene() == platform::D3D_OK) {
            runBeforeGuiHook(v);
            v.renderGui();
            v.applyCursor();
            drawn = true;
        }
        v.device->endScene();
        v.device->present();
        ++v.framesPresented;
    }
    if (!drawn) {
        // Nothing drawn: the queued GUI goes, so it cannot pile up.
        v.clearDrawLayers();
        v.tooltip.clear();
    }
}

} // namespace
} // namespace screentexts

void FerrowsGUI::renderScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts, float frameSeconds) {
    using namespace screentexts;
    if (!view) return;
    View& v = *view;
    lookUpScreenTextButtons();

    // The window owns the input; the world's sounds wait.
    v.wheel = 0.0f;
    v.setInputEnabled(true);
    for (int category : kPausedCategories) getSoundEngine().pauseCategory(category);
    removeConversationScrollBar();

    // Past the end: closed.
    ScreenTextFrame sf;
    sf.count = static_cast<int32_t>(std::min<size_t>(screenTexts.size(), 0x7FFFFFFF));
    if (screenTextIndex < 0) screenTextIndex = 0;
    if (screenTextIndex >= sf.count) {
        closeScreenTexts(screenTexts);
        return;
    }
    v.setCursor(0);

    // The fade's step and the screen.
    const double speed = sf.count == 1 ? kSingleTextSpeed : kSeveralTextsSpeed;
    sf.step = speed * static_cast<double>(frameSeconds);
    sf.s = v.getFontScale();
    sf.W = static_cast<float>(std::max(1, v.width()));
    sf.H = static_cast<float>(std::max(1, v.height()));

    // The current text, and during a cross-fade the next one.
    if (!showCurrentScreenTexts(*this, v, sf, screenTexts)) return;
    // Backward and forward.
    screenTextBackward(*this, v, sf, screenTexts);
    if (!screenTextForward(*this, v, sf, screenTexts)) return;
    // The frame of its own.
    presentScreenTextFrame(v);
}
