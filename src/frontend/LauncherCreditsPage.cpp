// The launcher's credits page: the credits picture, the heading, who made the game, the
// music with links to its composer and its soundtrack (opened in the player's browser),
// and the thanks.
#include <algorithm>
#include <string>

#include "frontend/FrontendPalette.h"
#include "frontend/LauncherLayout.h"
#include "frontend/ModScreen.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/Process.h"

namespace launchercredits {
namespace {

using frontendpalette::kLinkColour;
using frontendpalette::kLinkHover;

using launcher::Layout;

// Scaled through l.dx, so the text column widens with the font scale; the right edge computed
// below also caps it short of the screen's edge.
constexpr float kTextPixels = 560.0f;  // the width of the page's text

constexpr const char* kMakers =
    "Tallowfen is made by Quillwork: Ansel Marrow (design and programming), Briony Teague (art and maps) and "
    "Corwin Hale (story and dialogue).";
constexpr const char* kComposer = "Ottilie Fenwright";
constexpr const char* kComposerPage = "https://ottiliefenwright.example/";
constexpr const char* kSoundtrack = "soundtrack available.";
constexpr const char* kSoundtrackPage = "https://music.quillwork.example/tallowfen-soundtrack";
constexpr const char* kThanks =
    "Portraits by Maud Reedling. Thanks to our beta testers Ivo Penhallow, Sela Marsh, Tobin Grey and Wenna Ashby, "
    "to the Fenfolk modding circle for their maps and tools, and to everyone who sent us feedback.";

// A text that opens a web page when clicked; its width goes to *width.
void link(View& view, float x, float y, const std::string& text, const char* address, float* width) {
    // The width and height measured here give the one rectangle that the click region, the hover
    // test and the click test all share.
    const float w = view.getTextWidth(text, kBodyFont);
    const float h = view.getFontHeight(kBodyFont);
    // May be null: the soundtrack link passes nullptr because nothing follows it on its row.
    if (width) *width = w;
    view.recordClickRegion(text, x, y, x + w, y + h);
    const bool hovered = view.isMouseOver(x, y, x + w, y + h);
    if (hovered) view.setCursor(0);
    view.drawText(x, y, text, kBodyFont, false, false, hovered ? kLinkHover : kLinkColour, 0);
    // The page is drawn every frame, but the address opens only on a frame in which the rectangle
    // reports a click.
    if (view.rectClicked(x, y, x + w, y + h, false, false, "click2")) platform::openWebPage(address);
}

void creditsPage(ModScreen& screen, View& view, float left) {
    const Layout l = launcher::layoutOf(view);
    // Looked up on the first frame the page shows and kept on the screen across frames; the
    // launcher loop's releaseTextures lets it go when a game is started.
    if (!screen.creditsPicture) screen.creditsPicture = view.lookForTexture("ui/credits.png", true, "graphics/default.png");
    const float x = left + l.dx(50.0f);
    float y = l.dy(30.0f);
    // The same scale is used for drawing and for advancing y, so the heading starts 15 scaled
    // pixels below the picture's drawn bottom.
    const float pictureScale = 0.8f * l.scale;
    view.drawImage(x, y, screen.creditsPicture, false, pictureScale, 0.0f);
    y += view.getImageHeight(screen.creditsPicture) * pictureScale + l.dy(15.0f);

    view.drawText(x, y, "Credits", kDisplayFont, false, false, launcher::kTextColour, 0);
    y += view.getFontHeight(kDisplayFont) + l.dy(15.0f);

    // The text ends 560 scaled pixels right of x or 20 scaled pixels short of the screen's right
    // edge, whichever is nearer. Example: screen 1000 px, scale 1, left 0.21 gives x 0.26 and
    // min(0.82, 0.98) = 0.82; at scale 2, x + 1.12 passes 0.96, so 0.96 wins.
    const float right = std::min(x + l.dx(kTextPixels), 1.0f - l.dx(20.0f));
    // Measured at the same width the box is drawn with, so the box holds the wrapped text and the
    // next block starts right below it.
    const float makersHeight = view.getTextHeight(kMakers, kBodyFont, right - x);
    view.drawTextBox(x, y, right, y + makersHeight, kMakers, kBodyFont, launcher::kTextColour);
    y += makersHeight + l.dy(15.0f);

    const std::string musicBy = "Music by ";
    view.drawText(x, y, musicBy, kBodyFont, false, false, launcher::kTextColour, 0);
    float composerWidth = 0.0f;
    // The composer's link starts where "Music by " ends on the same row, and the comma goes after
    // the width that link() reports back.
    const float composerX = x + view.getTextWidth(musicBy, kBodyFont);
    link(view, composerX, y, kComposer, kComposerPage, &composerWidth);
    view.drawText(composerX + composerWidth, y, ",", kBodyFont, false, false, launcher::kTextColour, 0);
    // The soundtrack link gets its own row, 4 scaled pixels below.
    y += view.getFontHeight(kBodyFont) + l.dy(4.0f);
    link(view, x, y, kSoundtrack, kSoundtrackPage, nullptr);
    y += view.getFontHeight(kBodyFont) + l.dy(15.0f);

    const float thanksHeight = view.getTextHeight(kThanks, kBodyFont, right - x);
    view.drawTextBox(x, y, right, y + thanksHeight, kThanks, kBodyFont, launcher::kTextColour);
}

} // namespace
} // namespace launchercredits

// Public entry declared in LauncherLayout.h; it forwards to the page in the unnamed namespace.
void launcher::creditsPage(ModScreen& screen, View& view, float left) {
    launchercredits::creditsPage(screen, view, left);
}

// Draws nothing while there is no view.
void ModScreenRenderCredits(ModScreen* launcher, float left) {
    if (theView) launcher::creditsPage(*launcher, *theView, left);
}
