// The launcher's Create New Mod page (a folder registered as an own mod, a new one filled
// from the template), its folder prompt, and the publish page that tells the player where
// the packed mod lies and whether the server takes its size.
#include <algorithm>
#include <string>

#include "engine/Options.h"
#include "frontend/LauncherLayout.h"
#include "frontend/ModScreen.h"
#include "frontend/OwnMods.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/Process.h"
#include "platform/RenderDevice.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"

namespace ownmodpages {
namespace {

using launcher::Layout;

// Used for two texts: the create page's status line and the publish page's warning about an
// oversized zip.
constexpr uint32_t kStatusColour = 0xFFFF0000u;
// The edit boxes are white: what is typed in them is black.
constexpr uint32_t kBoxText = 0xFF000000u;
constexpr uint32_t kPromptFill = 0xFF202020u;
constexpr uint32_t kPromptOutline = 0xFF808080u;
// Wrapped text blocks are 700 layout pixels wide; textBlock narrows them when the window leaves
// less room right of the column.
constexpr float kTextPixels = 700.0f;

// Drawn as one wrapped block under the create page's title; each newline starts a new step.
constexpr const char* kCreateSteps =
    "1. Use this tool to create a local, empty mod on your computer.\n"
    "2. Use the editor tool to make your own unique world!\n"
    "3. Mod size limit is 50MB zipped. Remember that you can reuse sounds and textures from the main game by "
    "referencing them, you don't need to copy them.\n"
    "4. Register as a modder and upload your mod to the Tallowfen mods list.\n"
    "Tip: You can also use this tool to import an existing mod directory.";
constexpr const char* kFolderLabel =
    "Mod Directory: (an empty directory or an existing mod to import, example: /home/me/mods/mod)";
constexpr const char* kTooLarge =
    "The mod file was too large! The server won't accept files over 50 MB, unless you've been given special "
    "privileges...\nRemember that you can use the textures and the sounds from the main mod by referencing them, you "
    "don't need to copy them to your mod. Usually sound files take up most of the space.\nMake your mod smaller, then "
    "zip again.";

// A wrapped text 700 pixels wide; its bottom.
float textBlock(View& view, const Layout& l, float x, float y, const std::string& text, int font, uint32_t colour) {
    // Narrower where the window leaves less room beside the column.
    const float width = std::min(l.dx(kTextPixels), 1.0f - x - l.dx(20.0f));
    // The height comes from wrapping the text at the chosen width, so the returned bottom sits
    // right under the last line and the caller continues from it.
    const float height = view.getTextHeight(text, font, width);
    view.drawTextBox(x, y, x + width, y + height, text, font, colour);
    return y + height;
}

// Edit boxes and the prompt's buttons are at least 24 layout pixels tall; with a larger font they
// grow to the font height plus 6 plain pixels, so the typed text always fits.
float boxHeight(View& view, const Layout& l) {
    return std::max(l.dy(24.0f), view.getFontHeight(kBodyFont) + l.py(6.0f));
}

// The modal prompt "Select Folder": an absolute folder path typed into a box; true with the
// path on "OK" or Enter, false on "Cancel", Esc or when the window goes.
bool promptForFolder(View& view, std::string& folder) {
    // Only this working copy is edited; folder is written just on acceptance, so Cancel, Esc or a
    // closed window leave the caller's path unchanged.
    std::string input = folder;
    const std::string shown = folder;
    bool chosen = false;
    // The launcher's frame so far is shown and closed first: the click that opened the prompt
    // belongs to it, and the prompt's box is the first of its own frames.
    view.presentGuiFrame(0xFF000000u);
    // Besides the held buttons, the release of the press that opened the prompt is dropped too, or
    // it could register as a click on OK or Cancel.
    view.clearMouseButtons();
    view.dropReleaseOfHeldPress();
    view.clearKeys();
    for (;;) {
        // A false return means the window is gone; the loop ends with chosen still false.
        if (!view.pumpMessages()) break;
        // The layout is taken again each frame, so resizing the window re-centres the prompt.
        const Layout l = launcher::layoutOf(view);
        view.drawLayer = 0;
        // The prompt is a 600 by 180 layout-pixel box centred on the screen.
        const float x1 = 0.5f - l.dx(300.0f), x2 = 0.5f + l.dx(300.0f);
        const float h = boxHeight(view, l);
        const float y1 = 0.5f - l.dy(90.0f), y2 = 0.5f + l.dy(90.0f);
        view.drawRect(x1, y1, x2, y2, kPromptOutline, kPromptFill);
        float y = y1 + l.dy(12.0f);
        view.drawText(x1 + l.dx(15.0f), y, "Select Folder", kDisplayFont, false, false, launcher::kTextColour, 0);
        y += view.getFontHeight(kDisplayFont) + l.dy(8.0f);
        view.drawText(x1 + l.dx(15.0f), y, "An absolute folder, for example /home/me/mods/mod", kBodyFont, false, false,
                      launcher::kQuietTextColour, 0);
        y += view.getFontHeight(kBodyFont) + l.dy(8.0f);
        // Read before the box takes the keys for its own edit.
        const bool enter = view.isKeyPressed(keys::kEnter), escape = view.isKeyPressed(keys::kEscape);
        view.textEdit(input, nullptr, x1 + l.dx(15.0f), y, x2 - l.dx(15.0f), y + h, shown, kBoxText, true, true,
                      kBodyFont, 0, true);
        // Both buttons end 12 layout pixels above the box's bottom and are one edit-box height
        // tall, so they share a row.
        const float by = y2 - l.dy(12.0f) - boxHeight(view, l);
        const bool ok = launcher::button(view, "OK", launcher::kColumnFill, kPromptOutline, launcher::kButtonHoverFill,
                                        kBodyFont, x2 - l.dx(230.0f), by, x2 - l.dx(130.0f), y2 - l.dy(12.0f));
        const bool cancel = launcher::button(view, "Cancel", launcher::kColumnFill, kPromptOutline,
                                            launcher::kButtonHoverFill, kBodyFont, x2 - l.dx(115.0f), by,
                                            x2 - l.dx(15.0f), y2 - l.dy(12.0f));
        // The frame is shown before the result is acted on, so the last frame drawn is the one
        // holding the click.
        view.presentGuiFrame(0xFF000000u);
        // Enter accepts like OK, and an empty input is accepted as typed.
        if (ok || enter) {
            chosen = true;
            break;
        }
        if (cancel || escape) break;
    }
    // Cleared again on the way out, so the Enter, Esc or click that closed the prompt is not acted
    // on by the launcher page on its next frame.
    view.clearMouseButtons();
    view.dropReleaseOfHeldPress();
    view.clearKeys();
    if (chosen) folder = input;
    return chosen;
}

} // namespace
} // namespace ownmodpages

void launcher::createModPage(ModScreen& screen, View& view, float left) {
    using namespace ownmodpages;
    const Layout l = launcher::layoutOf(view);
    const float x = left + l.dx(50.0f);
    float y = l.dy(50.0f);
    view.drawText(x, y, "Create New Mod", kDisplayFont, false, false, launcher::kTextColour, 0);
    y += view.getFontHeight(kDisplayFont) + l.dy(10.0f);
    y = textBlock(view, l, x, y, kCreateSteps, kBodyFont, launcher::kTextColour) + l.dy(15.0f);

    const float h = boxHeight(view, l);
    view.drawText(x, y, "Mod Name: (This is only visible to you)", kBodyFont, false, false, launcher::kTextColour, 0);
    y += view.getFontHeight(kBodyFont) + l.dy(4.0f);
    // On a true return the committed name takes the typed input; otherwise modNameText keeps its
    // earlier value while the box keeps the edit.
    if (view.textEdit(screen.modNameInput, nullptr, x, y, x + l.dx(250.0f), y + h, screen.modNameText, kBoxText, true,
                       false, kBodyFont, 0, true))
        screen.modNameText = screen.modNameInput;
    y += h + l.dy(15.0f);

    y = textBlock(view, l, x, y, kFolderLabel, kBodyFont, launcher::kTextColour) + l.dy(4.0f);
    if (view.textEdit(screen.modFolderInput, nullptr, x, y, x + l.dx(450.0f), y + h, screen.modFolderText, kBoxText,
                       true, false, kBodyFont, 0, true))
        screen.modFolderText = screen.modFolderInput;
    // The Browse button stands 10 layout pixels right of the 450-pixel folder box, on the same
    // row.
    float bx = x + l.dx(460.0f);
    const float buttonHeight = view.getFontHeight(kDisplayFont) + l.dy(4.0f);
    // Only in windowed mode is Browse offered; otherwise the path can only be typed.
    if (getOptions().windowed) {
        // Button widths are the label's width plus 20 layout pixels and 10 plain pixels, so the
        // label keeps a margin at every scale.
        const float w = view.getTextWidth("Browse", kDisplayFont) + l.dx(20.0f) + l.px(10.0f);
        // It opens the folder prompt: on the release, so the prompt sees no part of the click.
        if (launcher::button(view, "Browse", launcher::kColumnFill, 0, launcher::kButtonHoverFill, kDisplayFont, bx, y,
                            bx + w, y + buttonHeight, true)) {
            std::string folder = screen.modFolderInput;
            // The prompt runs its own frame loop and returns only when closed; on acceptance both
            // the edited and the committed folder text take the chosen path.
            if (promptForFolder(view, folder)) {
                screen.modFolderInput = folder;
                screen.modFolderText = folder;
            }
        }
    }
    // The next row starts below whichever is taller, the edit box or the button.
    y += std::max(h, buttonHeight) + l.dy(15.0f);

    const float cw = view.getTextWidth("Create", kDisplayFont) + l.dx(20.0f) + l.px(10.0f);
    // createOwnMod works from the screen's fields; whatever it leaves in createStatusText is drawn
    // below the button.
    if (launcher::button(view, "Create", launcher::kColumnFill, 0, launcher::kButtonHoverFill, kDisplayFont, x, y,
                        x + cw, y + buttonHeight))
        createOwnMod(screen);
    y += buttonHeight + l.dy(10.0f);
    // The status line takes space only when there is text to show.
    if (!screen.createStatusText.empty())
        view.drawText(x, y, screen.createStatusText, kBodyFont, false, false, kStatusColour, 0);
}

void launcher::publishPage(ModScreen& screen, View& view, float left) {
    using namespace ownmodpages;
    const Layout l = launcher::layoutOf(view);
    const float x = left + l.dx(50.0f);
    float y = l.dy(50.0f);
    view.drawText(x, y, "Publish Your Mod", kDisplayFont, false, false, launcher::kTextColour, 0);
    y += view.getFontHeight(kDisplayFont) + l.dy(15.0f);
    // A zip size of 0 marks failed zipping; that case cannot also pass the size check below, so at
    // most one of the two warnings shows.
    if (screen.zipSize == 0)
        y = textBlock(view, l, x, y, "Mod zipping failed! I guess you'd better zip it up yourself...", kBodyFont,
                      launcher::kTextColour) + l.dy(15.0f);
    // Above kPublishSizeLimit the warning is drawn in the status colour, yet the zip's path is
    // still listed after it.
    if (screen.zipSize > kPublishSizeLimit)
        y = textBlock(view, l, x, y, kTooLarge, kBodyFont, kStatusColour) + l.dy(15.0f);
    // The path is turned into display text before it is joined into the steps.
    y = textBlock(view, l, x, y,
                  "1. Your mod has been zipped to " + platform::pathToShownText(screen.zipPath) +
                      "\n2. Log into the Tallowfen mod server and upload your mod for others to download!",
                  kBodyFont, launcher::kTextColour) + l.dy(15.0f);
    const float w = view.getTextWidth("Open server", kDisplayFont) + l.dx(20.0f) + l.px(10.0f);
    if (launcher::button(view, "Open server", launcher::kColumnFill, 0, launcher::kButtonHoverFill, kDisplayFont, x, y,
                        x + w, y + view.getFontHeight(kDisplayFont) + l.dy(4.0f)))
        platform::openWebPage(platform::onlineAddress(platform::webServerBase(platform::workingFolder()), "mods/"));
}

// With no view there is nothing to draw on, so both entry points do nothing.
void ModScreenRenderCreateMod(ModScreen* launcher, float left) {
    if (theView) launcher::createModPage(*launcher, *theView, left);
}

void ModScreenRenderPublish(ModScreen* launcher, float left) {
    if (theView) launcher::publishPage(*launcher, *theView, left);
}
