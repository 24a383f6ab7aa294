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

void FerrowsGUI::renderScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts, float frameSeconds) {
    if (!view) return;
    View& v = *view;
    lookUpScreenTextButtons();

    // 1. The window owns the input; the world's sounds wait.
    v.wheel = 0.0f;
    v.setInputEnabled(true);
    for (int category : screentexts::kPausedCategories) getSoundEngine().pauseCategory(category);
    removeConversationScrollBar();

    // 2. Past the end: closed.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(screenTexts.size(), 0x7FFFFFFF));
    if (screenTextIndex < 0) screenTextIndex = 0;
    if (screenTextIndex >= count) {
        closeScreenTexts(screenTexts);
        return;
    }
    v.setCursor(0);

    // 3.
    const double speed = count == 1 ? screentexts::kSingleTextSpeed : screentexts::kSeveralTextsSpeed;
    const double step = speed * static_cast<double>(frameSeconds);
    const float s = v.getFontScale();
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));

    auto fadeIn = [&](SinglePlayer::ScreenText& entry) {
        entry.shownTime = std::min(1.0, screentexts::finiteOr(entry.shownTime, 0.0) + step);
    };
    auto draw = [&](SinglePlayer::ScreenText& entry) {
        const double fade = std::clamp(screentexts::finiteOr(entry.shownTime, 0.0), 0.0, 1.0);
        if (entry.secondText != screenTextPicturePath || !screenTextPicture) {
            screenTextPicturePath = entry.secondText;
            if (screenTextPicture) screenTextPicture->release();
            screenTextPicture = v.lookForTexture(screenTextPicturePath, false, kGuiFallbackTexture);
        }
        const float pictureWidth = v.getImageWidth(screenTextPicture) * s;
        const float pictureHeight = v.getImageHeight(screenTextPicture) * s;
        const float left = 0.5f - pictureWidth * 0.5f, top = 0.5f - pictureHeight * 0.5f;
        v.drawImageRect(left, top, left + pictureWidth, top + pictureHeight, screenTextPicture, screentexts::kWhite,
                        static_cast<float>(fade), nullptr, true);

        const float textWidth = pictureWidth * static_cast<float>(screentexts::finiteOr(entry.first, 1.0));
        const float textLeft = 0.5f - textWidth * 0.5f;
        const float textTop = top + pictureHeight * static_cast<float>(screentexts::finiteOr(entry.second, 0.0));
        const uint32_t colour =
            (static_cast<uint32_t>(entry.number) & 0x00FFFFFFu) | (screentexts::alphaByte(fade) << 24);
        v.drawTextBox(textLeft, textTop, textLeft + textWidth, std::max(textTop, top + pictureHeight), entry.text,
                      screentexts::kTextFont, colour);

        if (entry.thirdText.empty()) return;
        if (!entry.portrait)
            entry.portrait = v.lookForTexture(screentexts::kPortraitFolder + entry.thirdText, false, kGuiFallbackTexture);
        const float scale = s * static_cast<float>(screentexts::finiteOr(entry.fifth, 1.0)) * screentexts::kPortraitScale;
        const float halfWidth = screentexts::kPortraitWidth * scale * 0.5f;    // px
        const float halfHeight = screentexts::kPortraitHeight * scale * 0.5f;  // px
        const float centreX = (left + pictureWidth * static_cast<float>(screentexts::finiteOr(entry.third, 0.5))) * W;
        const float centreY = (top + pictureHeight * static_cast<float>(screentexts::finiteOr(entry.fourth, 0.5))) * H;
        const uint32_t tint = 0x00FFFFFFu | (screentexts::alphaByte(fade) << 24);
        GuiVertex quad[4];
        const float xs[4] = {centreX - halfWidth, centreX + halfWidth, centreX - halfWidth, centreX + halfWidth};
        const float ys[4] = {centreY - halfHeight, centreY - halfHeight, centreY + halfHeight, centreY + halfHeight};
        const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float vs[4] = {screentexts::kPortraitTopV, screentexts::kPortraitTopV, 1.0f, 1.0f};
        for (int k = 0; k < 4; ++k) {
            quad[k].x = xs[k];
            quad[k].y = ys[k];
            quad[k].colour = tint;
            quad[k].u = us[k];
            quad[k].v = vs[k];
        }
        v.drawQuad(entry.portrait, quad);
    };

    // 4. The current text, and during a cross-fade the next one.
    SinglePlayer::ScreenText& current = screenTexts[static_cast<size_t>(screenTextIndex)];
    if (screenTextTransition) {
        current.shownTime = screentexts::finiteOr(current.shownTime, 0.0) - step;
        if (current.shownTime < 0.0) {
            ++screenTextIndex;
            screenTextTransition = false;
            if (screenTextIndex >= count) {
                closeScreenTexts(screenTexts);
                return;
            }
            SinglePlayer::ScreenText& following = screenTexts[static_cast<size_t>(screenTextIndex)];
            fadeIn(following);
            draw(following);
        } else {
            draw(current);
            if (screenTextIndex + 1 < count) {
                SinglePlayer::ScreenText& following = screenTexts[static_cast<size_t>(screenTextIndex) + 1];
                fadeIn(following);
                draw(following);
            }
        }
    } else {
        fadeIn(current);
        draw(current);
    }

    // 5. Backward and forward.
    const float buttonWidth = screentexts::kButtonSize / W, buttonHeight = screentexts::kButtonSize / H;
    const float buttonTop = 1.0f - 1.5f * buttonHeight;
    if (screenTextIndex > 0 || screenTextTransition) {
        const float left = 0.5f - 1.25f * buttonWidth;
        const bool clicked = v.imageButton(left, buttonTop, left + buttonWidth, buttonTop + buttonHeight,
                                           texture(GuiTexture::Backward0), texture(GuiTexture::Backward1), "", false,
                                           false);
        const bool key = v.isKeyPressed(screentexts::kKeyLeft) || v.isKeyPressed(screentexts::kKeyBackspace);
        if (clicked || key) {
            v.clearKey(screentexts::kKeyLeft);
            v.clearKey(screentexts::kKeyBackspace);
            if (clicked) v.clearMouseButtons();
            if (!screenTextTransition && screenTextIndex > 0) --screenTextIndex;
            screenTexts[static_cast<size_t>(screenTextIndex)].shownTime = 1.0;
            screenTextTransition = false;
        }
    }
    {
        const float left = 0.5f + 0.25f * buttonWidth;
        const bool clicked =
            v.imageButton(left, buttonTop, left + buttonWidth, buttonTop + buttonHeight, texture(GuiTexture::Forward0),
                          texture(GuiTexture::Forward1), "", false, false);
        const bool key = v.isKeyPressed(screentexts::kKeySpace) || v.isKeyPressed(screentexts::kKeyEnter) ||
                         v.isKeyPressed(screentexts::kKeyRight);
        if (clicked || key) {
            for (int k : {screentexts::kKeySpace, screentexts::kKeyEnter, screentexts::kKeyRight}) v.clearKey(k);
            if (clicked) v.clearMouseButtons();
            if (screenTextTransition) {
                ++screenTextIndex;
                if (screenTextIndex >= count) {
                    closeScreenTexts(screenTexts);
                    return;
                }
            }
            if (screenTextIndex + 1 < count) screenTexts[static_cast<size_t>(screenTextIndex) + 1].shownTime = 0.0;
            screenTextTransition = true;
        }
    }

    // 6. The frame of its own.
    runFeedbackForm(&v);
    bool drawn = false;
    if (v.device && !v.deviceLost) {
        v.device->clear({}, platform::ClearTarget | platform::ClearZBuffer, screentexts::kClearColour, 1.0f, 0);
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
