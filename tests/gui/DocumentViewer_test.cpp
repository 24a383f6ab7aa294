// The document viewer on the View's draw layers with scripted mouse and keys, opened the
// way scripts and items open documents (SinglePlayer::openDocument) and shown the way the
// HUD pass shows them: pagination (link lines one line high, no empty pages), written line
// breaks (kept inside a link's file name) and macros, the book layout, page arrows and keys
// with the "changepage" sound, closing by other keys, the right button and the exit button
// (not by the feedback key), the picture's drag, turn and zoom with their clamps, link
// colours and clicks, fonts by kind, malformed link lines, background factors that are no
// size, and links whose names leave the content reading nothing.
//
// The background "gui/paper.png" is 512 x 512 px at font scale 1 on a 1024 x 768 screen:
// its corners lie at pixels (256, 128) and (768, 640); the text area runs from x 307.2 to
// 716.8 (to 506.88 in the book layout, the right page from 0.51 of the width) and from y
// 179.2 to 588.8.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "sound/SoundEngine.h"
#include "support/SessionHelpers.h"
#include "support/SoundsForTests.h"

namespace guiobjecttest {
namespace {

constexpr int kLeftKey = 0x25, kRightKey = 0x27, kEscKey = 0x1B;
constexpr uint32_t kBlack = 0xff000000u;
constexpr uint32_t kLinkColour = 0xff752a21u;
constexpr uint32_t kLinkHover = 0xff993327u;
constexpr float kAreaTopPx = 179.2f, kAreaLeftPx = 307.2f, kAreaRightPx = 716.8f, kPageHeightPx = 409.6f;
constexpr float kBookRightPageX = 0.51f;

class DocumentViewer : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        writeContent("gui/paper.png", testsupport::solidPng(512, 512, 230, 220, 190, 255));
        writeContent("drawings/map.png", testsupport::solidPng(256, 128, 90, 60, 30, 255));
        testsupport::freshSession();
        SinglePlayer& s = getSinglePlayer();
        s.playerId = kPlayerId;
        s.view = view.get();
        s.gui = gui.get();  // lent: given back before the session is rebuilt
        savedBindings_ = getOptions().keyBindings;
        getOptions().keyBindings[kBindFeedback] = 'F';
        testsupport::playableSoundsForTests({"changepage"});
    }
    void TearDown() override {
        getSoundEngine().releaseAll();
        getOptions().keyBindings = savedBindings_;
        getSinglePlayer().gui = nullptr;
        testsupport::freshSession();
        GuiObjectFixture::TearDown();
    }

    void openText(const std::string& text, bool book = false, int32_t font = 0, double scaleX = 1.0,
                  double scaleY = 1.0) {
        getSinglePlayer().openDocument("drawings/map.png", "gui/paper.png", text, book, font, scaleX, scaleY);
    }
    void openPicture() { getSinglePlayer().openDocument("drawings/map.png", "gui/paper.png", "", false, 0, 1.0, 1.0); }

    // One frame of the viewer as the HUD pass runs it, with the mouse at the pixel; the
    // document closes when the viewer says so. Answers whether it is still open.
    bool frame(float seconds = 0.25f) {
        clearFrame();
        SinglePlayer& s = getSinglePlayer();
        if (!gui->renderDocument(s.documentPicture, s.documentBackground, seconds, s.documentText,
                                 s.documentBookLayout != 0, s.documentScaleX, s.documentScaleY, s.documentFont))
            s.documentPicture.clear();
        view->endInputFrame();
        return !s.documentPicture.empty();
    }
    bool frameAt(int x, int y, float seconds = 0.25f) {
        setMouse(x, y);
        return frame(seconds);
    }
    bool releaseAt(int x, int y) {
        setMouse(x, y);
        view->leftReleased = true;
        const bool open = frame();
        view->leftReleased = false;
        return open;
    }
    bool key(int virtualKey) {
        view->pressKeyForTests(virtualKey);
        return frame();
    }

    std::vector<GuiDrawCommand> texts() const { return ofKind(0, GuiDrawKind::Text); }
    std::optional<GuiDrawCommand> text(const std::string& words) const {
        for (const GuiDrawCommand& c : texts())
            if (c.text == words) return c;
        return std::nullopt;
    }
    bool drewImage(GuiTexture which) const {
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
            if (c.texture == gui->texture(which)) return true;
        return false;
    }
    std::optional<GuiDrawCommand> image(GuiTexture which) const {
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
            if (c.texture == gui->texture(which)) return c;
        return std::nullopt;
    }
    // The picture of a picture document (256 x 128 px).
    std::optional<GuiDrawCommand> picture() const {
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
            if (c.texture && c.texture->requestedPath == "drawings/map.png") return c;
        return std::nullopt;
    }
    // The picture's centre in screen pixels (y from the top).
    static float centreX(const GuiDrawCommand& c) { return (c.points[0].x + c.points[3].x) * 0.5f * 1024.0f; }
    static float centreY(const GuiDrawCommand& c) { return (1.0f - (c.points[0].y + c.points[3].y) * 0.5f) * 768.0f; }

    int changePageSounds() const {
        int n = 0;
        for (const auto& entry : getSoundEngine().playingSounds()) n += entry.second.name == "changepage" ? 1 : 0;
        return n;
    }
    float lineHeightPx(int slot) const { return view->getFontHeight(slot) * 768.0f; }
    // How many one-line lines of the font fit on a page of the given height, as the
    // layout adds them up.
    int linesPerPage(int slot, float pageHeight) const {
        const float h = view->getFontHeight(slot);
        int n = 0;
        float running = 0.0f;
        while (!(running + h > pageHeight)) {
            running += h;
            ++n;
        }
        return n;
    }
    static std::string numberedLines(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += (i ? "\n" : "") + std::string("L") + std::to_string(i);
        return out;
    }
    // The picture controls' centres (rotate cw, rotate ccw, reset, zoom in, zoom out).
    static int controlX(int index) { return static_cast<int>(0.995f * 1024.0f - 32.0f - (4 - index) * 70.4f); }
    static int controlY() { return static_cast<int>(0.995f * 768.0f - 32.0f); }

    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

TEST_F(DocumentViewer, PaginationCountsLinkLinesAsOneLine) {
    ASSERT_GT(view->getFontHeight(5), 0.0f) << "the fonts are beside the test program";
    const float pageHeight = kPageHeightPx / 768.0f;
    const int perPage = linesPerPage(5, pageHeight);
    ASSERT_GT(perPage, 3);
    // A long text that wraps to several lines at the page's width.
    std::string longText;
    for (int i = 0; i < 4; ++i) longText += "wrapping words ";
    const float longHeight = view->getTextHeight(longText, 5, 409.6f / 1024.0f);
    ASSERT_GT(longHeight, 1.5f * view->getFontHeight(5));
    ASSERT_LT(longHeight + view->getFontHeight(5), pageHeight) << "it fits on a page with the last line";

    // The last line of a page that holds one line less than fits.
    struct Case {
        const char* label;
        std::string lastLine;
        bool fits;
    };
    const Case cases[] = {
        {"a link line is one line high", "[link=letters/more.txt]" + longText + "[/link]", true},
        {"a plain line takes its wrapped height", longText, false},
        {"an empty line is one line", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        openText(numberedLines(perPage - 1) + "\n" + c.lastLine + "\nend", false);
        ASSERT_TRUE(frame());
        ASSERT_EQ(gui->documentPages.size(), 2u);
        EXPECT_EQ(gui->documentPages[0], numberedLines(perPage - 1) + "\n" + (c.fits ? c.lastLine + "\n" : ""));
        EXPECT_EQ(gui->documentPages[1], (c.fits ? "" : c.lastLine + "\n") + "end\n");
    }

    // Two further lines make the pages of lines, each ending in a newline.
    openText(numberedLines(perPage + 2));
    ASSERT_TRUE(frame());
    ASSERT_EQ(gui->documentPages.size(), 2u);
    EXPECT_EQ(gui->documentPages[1], "L" + std::to_string(perPage) + "\nL" + std::to_string(perPage + 1) + "\n");
    // The lines are drawn one font line apart from the text area's top left.
    const std::optional<GuiDrawCommand> first = text("L0"), second = text("L1");
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->points[0].x * 1024.0f, kAreaLeftPx, 0.5f);
    EXPECT_NEAR(first->points[0].y * 768.0f, kAreaTopPx, 0.5f);
    EXPECT_NEAR((second->points[0].y - first->points[0].y) * 768.0f, lineHeightPx(5), 0.01f);
    EXPECT_EQ(first->outlineColor, kBlack);
    EXPECT_FALSE(text("L" + std::to_string(perPage))) << "the second page waits";
}

TEST_F(DocumentViewer, SlashNAndBackslashNBreakLinesMacrosAreFilledAndWordsWrap) {
    openText("one/ntwo\\nthree\nfour");
    ASSERT_TRUE(frame());
    ASSERT_EQ(gui->documentPages.size(), 1u);
    EXPECT_EQ(gui->documentPages[0], "one\ntwo\nthree\nfour\n");
    const float h = view->getFontHeight(5);
    for (int i = 0; i < 4; ++i) {
        const std::optional<GuiDrawCommand> word = text(std::vector<std::string>{"one", "two", "three", "four"}[i]);
        ASSERT_TRUE(word);
        EXPECT_NEAR(word->points[0].y, kAreaTopPx / 768.0f + i * h, 1e-5f);
    }

    // Macros are filled in when the pages are laid out.
    player->name = "Wren";
    openText("Dear #player,");
    ASSERT_TRUE(frame());
    ASSERT_EQ(gui->documentPages.size(), 1u);
    EXPECT_EQ(gui->documentPages[0], "Dear Wren,\n");

    // A line of words wider than the page continues at the left edge one line down;
    // each word follows the last by its width and a space.
    std::string words;
    for (int i = 0; i < 60; ++i) words += "w" + std::to_string(i) + " ";
    openText(words);
    ASSERT_TRUE(frame());
    const std::optional<GuiDrawCommand> w0 = text("w0"), w1 = text("w1");
    ASSERT_TRUE(w0 && w1);
    EXPECT_NEAR(w1->points[0].x - w0->points[0].x, view->getTextWidth("w0", 5) + view->getTextWidth(" ", 5), 1e-5f);
    float maxRight = 0.0f;
    int rows = 0;
    for (const GuiDrawCommand& c : texts()) {
        if (c.text.empty() || c.text[0] != 'w') continue;
        maxRight = std::max(maxRight, c.points[0].x + view->getTextWidth(c.text, 5));
        if (std::fabs(c.points[0].x * 1024.0f - kAreaLeftPx) < 0.5f) ++rows;
    }
    EXPECT_LE(maxRight * 1024.0f, kAreaRightPx + 0.01f);
    EXPECT_GT(rows, 1);
}

TEST_F(DocumentViewer, LinesTallerThanAPageLeaveNoEmptyPage) {
    // A page lower than one line of the font (0.8 x 512 x 0.05 = 20.48 px): each line gets
    // a page of its own, none is left empty before the first, and the blank line, which
    // falls at a page break, is no page of its own.
    ASSERT_GT(lineHeightPx(5), 20.48f);
    openText("first\nsecond\n\nfourth", false, 0, 1.0, 0.05);
    ASSERT_TRUE(frame());
    EXPECT_EQ(gui->documentPages, (std::vector<std::string>{"first\n", "second\n", "fourth\n"}));
    // A word wider than the page is drawn on the page's first line, not below it.
    openText("Unbreakableword", false, 0, 0.05, 1.0);
    ASSERT_TRUE(frame());
    const std::optional<GuiDrawCommand> word = text("Unbreakableword");
    ASSERT_TRUE(word);
    EXPECT_NEAR(word->points[0].y * 768.0f, kAreaTopPx, 0.5f);
}

// A paragraph taller than a whole page, after a few short lines and a blank one: it fills
// the rows left on the page and carries on over the next pages, so no page is blank, no
// row runs below the text area, and every word is read once, in order.
TEST_F(DocumentViewer, AParagraphTallerThanAPageCarriesOverToTheNextPages) {
    ASSERT_GT(view->getFontHeight(5), 0.0f) << "the fonts are beside the test program";
    const float bottomPx = kAreaTopPx + kPageHeightPx;
    std::vector<std::string> expected = {"L0", "L1", "L2"};
    std::string paragraph;
    for (int i = 0; i < 400; ++i) {
        const std::string word = "word" + std::to_string(i);
        paragraph += (i ? " " : "") + word;
        expected.push_back(word);
    }
    expected.push_back("end");
    ASSERT_GT(view->getTextHeight(paragraph, 5, 409.6f / 1024.0f), 2.0f * kPageHeightPx / 768.0f);
    openText(numberedLines(3) + "\n\n" + paragraph + "\nend");
    ASSERT_TRUE(frame());
    const size_t pages = gui->documentPages.size();
    ASSERT_GE(pages, 3u);
    std::vector<std::string> read;
    for (size_t page = 0; page < pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        if (page > 0) {
            ASSERT_TRUE(key(kRightKey)); // the page turns after this frame's drawing
            ASSERT_TRUE(frame());
        }
        ASSERT_EQ(gui->documentPage, static_cast<int32_t>(page));
        int words = 0;
        for (const GuiDrawCommand& c : texts()) {
            if (c.text.empty()) continue;
            ++words;
            read.push_back(c.text);
            EXPECT_LE(c.points[0].y * 768.0f + lineHeightPx(5), bottomPx + 0.01f) << c.text;
        }
        EXPECT_GT(words, 0) << "a blank page";
    }
    EXPECT_EQ(read, expected);
}

// A heading (two or more letters, all capitals) never ends a page with its text on the
// next: it starts the next page with its text, or the paragraph under it that cannot stand
// whole below it on any page is carried over from under it. A page break drops the blank
// lines it meets, so none starts a page.
TEST_F(DocumentViewer, AHeadingStaysWithItsTextAndAPageBreakDropsBlankLines) {
    ASSERT_GT(view->getFontHeight(5), 0.0f) << "the fonts are beside the test program";
    const int perPage = linesPerPage(5, kPageHeightPx / 768.0f);
    ASSERT_GT(perPage, 5);
    // A paragraph of a page's rows: words each wider than half the page, one a row.
    std::string wide = "m";
    while (view->getTextWidth(wide, 5) * 1024.0f < 0.6f * (kAreaRightPx - kAreaLeftPx)) wide += "m";
    std::string tall, tallHead, tallTail;
    for (int i = 0; i < perPage; ++i) {
        const std::string word = wide + std::to_string(i);
        tall += (i ? " " : "") + word;
        std::string& part = i < perPage - 3 ? tallHead : tallTail;
        part += (part.empty() ? "" : " ") + word;
    }
    const std::string first = numberedLines(perPage - 2) + "\n";
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"a heading whose text cannot start below it starts the next page",
         numberedLines(perPage - 2) + "\nBOG HOUNDS\n\nHounds run.", {first, "BOG HOUNDS\n\nHounds run.\n"}},
        {"a heading with its text below it stays",
         numberedLines(perPage - 3) + "\nBOG HOUNDS\n\nHounds run.\nmore",
         {numberedLines(perPage - 3) + "\nBOG HOUNDS\n\nHounds run.\n", "more\n"}},
        {"one capital is no heading", numberedLines(perPage - 2) + "\nL9\n\nHounds run.",
         {first + "L9\n\n", "Hounds run.\n"}},
        {"a page break drops the blank lines", numberedLines(perPage - 2) + "\n\n\n\n\nnext",
         {first + "\n\n", "next\n"}},
        {"a paragraph that cannot stand whole under its heading is carried from under it",
         numberedLines(2) + "\nBOG HOUNDS\n" + tall, {"L0\nL1\nBOG HOUNDS\n" + tallHead + "\n", tallTail + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        openText(c.text);
        ASSERT_TRUE(frame());
        EXPECT_EQ(gui->documentPages, c.pages);
    }
}

TEST_F(DocumentViewer, BackgroundFactorsThatAreNoSizeCountAsOne) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        double x, y;
        float widthPx, heightPx;
    } cases[] = {{nan, 1.0, 512, 512}, {inf, -inf, 512, 512}, {0.0, -2.0, 512, 512}, {1.5, 0.5, 768, 256},
                 {1e9, 1.0, 51200, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        openText("Words on a page.", false, 0, c.x, c.y);
        ASSERT_TRUE(frame());
        std::optional<GuiDrawCommand> back;
        for (const GuiDrawCommand& cmd : ofKind(0, GuiDrawKind::Image))
            if (cmd.texture && cmd.texture->requestedPath == "gui/paper.png") back = cmd;
        ASSERT_TRUE(back);
        EXPECT_NEAR((back->points[1].x - back->points[0].x) * 1024.0f, c.widthPx, 0.6f);
        EXPECT_NEAR((back->points[0].y - back->points[2].y) * 768.0f, c.heightPx, 0.6f);
        EXPECT_EQ(gui->documentPages.size(), 1u);
        EXPECT_TRUE(text("Words"));
    }
}

TEST_F(DocumentViewer, AOnePageTextShowsNoArrowsAndTheExitButtonCloses) {
    openText("Just a note.");
    ASSERT_TRUE(frame());
    EXPECT_FALSE(drewImage(GuiTexture::ArrowLeft0));
    EXPECT_FALSE(drewImage(GuiTexture::ArrowRight0));
    // The background centred at its size, the exit button over its bottom right corner.
    const std::optional<GuiDrawCommand> exit = image(GuiTexture::Exit0);
    ASSERT_TRUE(exit);
    EXPECT_NEAR(exit->points[0].x * 1024.0f, 768.0f - 0.3f * 64.0f, 0.6f);
    EXPECT_NEAR((1.0f - exit->points[0].y) * 768.0f, 640.0f - 1.2f * 64.0f, 0.6f);
    ASSERT_TRUE(frameAt(780, 595));
    EXPECT_TRUE(drewImage(GuiTexture::Exit1)) << "the hover picture";
    EXPECT_FALSE(releaseAt(780, 595));

    // A background reaching the screen's edges keeps the button on the screen.
    openText("Just a note.", false, 0, 2.0, 2.0);
    ASSERT_TRUE(frame());
    const std::optional<GuiDrawCommand> kept = image(GuiTexture::Exit0);
    ASSERT_TRUE(kept);
    EXPECT_NEAR(kept->points[1].x, 0.995f, 1e-3f);
    EXPECT_NEAR((1.0f - kept->points[0].y) * 768.0f, 768.0f - 1.2f * 64.0f, 0.6f);
}

TEST_F(DocumentViewer, TheBookLayoutShowsTwoPagesAndTurnsByTwo) {
    const int perPage = linesPerPage(5, kPageHeightPx / 768.0f);
    openText(numberedLines(2 * perPage + 1), true);
    ASSERT_TRUE(frame());
    ASSERT_EQ(gui->documentPages.size(), 3u);
    // Pages 0 and 1 side by side; the right page starts at 0.51 of the width.
    ASSERT_TRUE(text("L0"));
    const std::optional<GuiDrawCommand> right = text("L" + std::to_string(perPage));
    ASSERT_TRUE(right);
    EXPECT_FLOAT_EQ(right->points[0].x, kBookRightPageX);
    EXPECT_FLOAT_EQ(right->points[0].y, text("L0")->points[0].y);
    EXPECT_FALSE(drewImage(GuiTexture::ArrowLeft0));
    const std::optional<GuiDrawCommand> forward = image(GuiTexture::ArrowRight0);
    ASSERT_TRUE(forward);
    EXPECT_EQ(changePageSounds(), 0);

    // The forward arrow leads to page 2, alone on the left.
    const int fx = static_cast<int>((forward->points[0].x + forward->points[1].x) * 0.5f * 1024.0f);
    const int fy = static_cast<int>((1.0f - (forward->points[0].y + forward->points[2].y) * 0.5f) * 768.0f);
    ASSERT_TRUE(releaseAt(fx, fy));
    EXPECT_EQ(gui->documentPage, 2);
    EXPECT_EQ(changePageSounds(), 1);
    ASSERT_TRUE(frameAt(0, 0));
    const std::optional<GuiDrawCommand> last = text("L" + std::to_string(2 * perPage));
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->points[0].x * 1024.0f, kAreaLeftPx, 0.5f);
    EXPECT_FALSE(text("L0"));
    EXPECT_FALSE(drewImage(GuiTexture::ArrowRight0));
    EXPECT_TRUE(drewImage(GuiTexture::ArrowLeft0));
    EXPECT_EQ(changePageSounds(), 1) << "no turn, no sound";

    // Right does nothing at the end; Left goes back to page 0.
    ASSERT_TRUE(key(kRightKey));
    EXPECT_EQ(gui->documentPage, 2);
    ASSERT_TRUE(key(kLeftKey));
    EXPECT_EQ(gui->documentPage, 0);
    EXPECT_EQ(changePageSounds(), 2);

    // Two pages in the book layout: both show and neither arrow.
    openText(numberedLines(perPage + 1), true);
    ASSERT_TRUE(frame());
    EXPECT_EQ(gui->documentPages.size(), 2u);
    EXPECT_TRUE(text("L" + std::to_string(perPage)));
    EXPECT_FALSE(drewImage(GuiTexture::ArrowRight0));
}

TEST_F(DocumentViewer, ArrowKeysTurnPagesAndOtherKeysClose) {
    const int perPage = linesPerPage(5, kPageHeightPx / 768.0f);
    struct Case {
        const char* label;
        int key;
        bool staysOpen;
        int32_t page;  // from page 1 of 3
    };
    const Case cases[] = {
        {"Left", kLeftKey, true, 0},
        {"Right", kRightKey, true, 2},
        {"the feedback key", 'F', true, 1},
        {"a letter", 'Q', false, 1},
        {"Esc", kEscKey, false, 1},
        {"Space", ' ', false, 1},
        {"the left button's code", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        openText(numberedLines(3 * perPage));
        ASSERT_TRUE(frame());
        gui->documentPage = 1;
        ASSERT_TRUE(frame());
        EXPECT_EQ(key(c.key), c.staysOpen);
        EXPECT_EQ(gui->documentPage, c.page);
    }
    // Left on the first page and Right on the last change nothing (and do not close).
    openText(numberedLines(2 * perPage));
    ASSERT_TRUE(frame());
    EXPECT_TRUE(key(kLeftKey));
    EXPECT_EQ(gui->documentPage, 0);
    gui->documentPage = 1;
    EXPECT_TRUE(key(kRightKey));
    EXPECT_EQ(gui->documentPage, 1);
    // A page set beyond the text is brought back to its last page.
    gui->documentPage = 7;
    EXPECT_TRUE(frame());
    EXPECT_EQ(gui->documentPage, 1);
}

TEST_F(DocumentViewer, TheRightButtonClosesTextsAndPictures) {
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "picture" : "text");
        if (picture)
            openPicture();
        else
            openText("A note.");
        ASSERT_TRUE(frame());
        view->rightDown = true;
        EXPECT_FALSE(frame());
        EXPECT_FALSE(view->rightDown) << "the buttons are consumed";
        EXPECT_EQ(view->queuedCountForTests(), 0) << "nothing is drawn in that frame";
    }
}

TEST_F(DocumentViewer, FontsFollowTheKind) {
    const struct {
        int32_t kind;
        int slot;
    } cases[] = {{1, 6}, {3, 4}, {0, 5}, {2, 5}, {4, 5}, {-1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        openText("Hello\n[link=letters/b.txt]Next[/link]", false, c.kind);
        ASSERT_TRUE(frame());
        const std::optional<GuiDrawCommand> word = text("Hello");
        ASSERT_TRUE(word);
        EXPECT_EQ(word->font, c.slot);
        const std::optional<GuiDrawCommand> link = text("Next");
        ASSERT_TRUE(link);
        EXPECT_EQ(link->font, c.slot);
    }
}

TEST_F(DocumentViewer, LinksAreColouredAndOpenTheirDocument) {
    writeContent("letters/b.txt", "Second letter\nwith two lines\n");
    openText("First letter\n[link=letters/b.txt]Read on[/link]");
    ASSERT_TRUE(frame());
    const std::optional<GuiDrawCommand> link = text("Read on");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->outlineColor, kLinkColour);
    EXPECT_NEAR(link->points[0].y - text("First")->points[0].y, view->getFontHeight(5), 1e-5f);
    const int x = static_cast<int>(link->points[0].x * 1024.0f) + 5;
    const int y = static_cast<int>(link->points[0].y * 768.0f) + 5;
    ASSERT_TRUE(frameAt(x, y));
    ASSERT_TRUE(text("Read on"));
    EXPECT_EQ(text("Read on")->outlineColor, kLinkHover);

    // The click opens the linked file's text with the same picture, background and layout;
    // the next frame lays it out.
    ASSERT_TRUE(releaseAt(x, y));
    const SinglePlayer& s = getSinglePlayer();
    EXPECT_EQ(s.documentText, "Second letter\nwith two lines");
    EXPECT_EQ(s.documentPicture, "drawings/map.png");
    EXPECT_EQ(s.documentBackground, "gui/paper.png");
    EXPECT_TRUE(gui->documentPages.empty());
    ASSERT_TRUE(frameAt(0, 0));
    EXPECT_TRUE(text("Second"));
    EXPECT_TRUE(text("lines"));
    EXPECT_FALSE(text("Read on"));
}

TEST_F(DocumentViewer, MalformedLinkLinesArePlainText) {
    struct Case {
        const char* line;
        const char* shown;  // the first thing drawn
        bool link;
    };
    const Case cases[] = {
        {"[abc]", "[abc]", false},                          // shorter than 7 characters
        {"[link=nowhere", "[link=nowhere", false},          // no "]"
        {"[ab]cdefg", "[ab]cdefg", false},                  // its "]" lies before the name
        {" [link=a.txt]Go[/link]", "", false},              // not at the line's start
        {"[link=a.txt]Go on", "Go on", true},               // no "[/link]": the rest of the line
        {"[link=a.txt]Go[/link] and more", "Go", true},
        {"[12345a.txt]Go[/link]", "Go", true},              // the five characters are not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        openText(c.line);
        ASSERT_TRUE(frame());
        const std::vector<GuiDrawCommand> drawn = texts();
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].text, c.shown);
        EXPECT_EQ(drawn[0].outlineColor, c.link ? kLinkColour : kBlack);
        if (c.link) {
            EXPECT_EQ(drawn.size(), 1u) << "a link line is one word";
        }
    }
}

TEST_F(DocumentViewer, WrittenBreaksInsideALinksFileNameBelongToTheName) {
    writeContent("documents/notes.txt", "Notes");
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"[link=documents/notes.txt]Notes/nafter", {"[link=documents/notes.txt]Notes", "after"}},
        {"[link=documents\\notes.txt]Notes\\nafter", {"[link=documents\\notes.txt]Notes", "after"}},
        {"before/n[link=documents/notes.txt]Notes", {"before", "[link=documents/notes.txt]Notes"}},
        // Not link lines: every written break counts.
        {"[note]/nsome text]", {"[note]", "some text]"}},
        {"[link=documents/notes.txt", {"[link=documents", "otes.txt"}},
        {"[link/n=a.txt]Go", {"[link", "=a.txt]Go"}},
        {"[link=/nx.txt]Go", {"[link=", "x.txt]Go"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        openText(c.text);
        ASSERT_TRUE(frame());
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\n";
        ASSERT_EQ(gui->documentPages.size(), 1u);
        EXPECT_EQ(gui->documentPages[0], expected);
    }
    // The link opens its file.
    openText("[link=documents/notes.txt]Open the notes[/link]");
    ASSERT_TRUE(frameAt(0, 0));
    const std::optional<GuiDrawCommand> link = text("Open the notes");
    ASSERT_TRUE(link);
    ASSERT_TRUE(releaseAt(static_cast<int>(link->points[0].x * 1024.0f) + 3,
                          static_cast<int>(link->points[0].y * 768.0f) + 3));
    EXPECT_EQ(getSinglePlayer().documentText, "Notes");
}

TEST_F(DocumentViewer, LinksLeavingTheContentReadNothing) {
    testsupport::writeFile(root_ + "/x.txt", "secret beside the content");
    writeContent("x.txt", "main content");
    const std::vector<std::string> names{"../x.txt",      "..\\x.txt",           "/etc/passwd",
                                         "C:x.txt",       "a/../../x.txt",       "letters/../../x.txt",
                                         root_ + "/x.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        openText("[link=" + name + "]Open[/link]");
        ASSERT_TRUE(frameAt(0, 0));
        const std::optional<GuiDrawCommand> link = text("Open");
        ASSERT_TRUE(link);
        clearLog();
        ASSERT_TRUE(releaseAt(static_cast<int>(link->points[0].x * 1024.0f) + 3,
                              static_cast<int>(link->points[0].y * 768.0f) + 3));
        EXPECT_EQ(getSinglePlayer().documentText, "");
        EXPECT_NE(logText().find(name), std::string::npos) << "one line names what was refused";
        // The empty text leaves the document's picture on its own.
        ASSERT_TRUE(frameAt(0, 0));
        EXPECT_TRUE(picture());
        EXPECT_TRUE(texts().empty());
    }
    // The same name inside the content is read.
    openText("[link=x.txt]Open[/link]");
    ASSERT_TRUE(frameAt(0, 0));
    const std::optional<GuiDrawCommand> link = text("Open");
    ASSERT_TRUE(link);
    ASSERT_TRUE(releaseAt(static_cast<int>(link->points[0].x * 1024.0f) + 3,
                          static_cast<int>(link->points[0].y * 768.0f) + 3));
    EXPECT_EQ(getSinglePlayer().documentText, "main content");
}

TEST_F(DocumentViewer, APictureIsDraggedAndItsPanIsClamped) {
    openPicture();
    ASSERT_TRUE(frameAt(512, 384));
    std::optional<GuiDrawCommand> shown = picture();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(centreX(*shown), 512.0f, 0.6f);
    EXPECT_NEAR(centreY(*shown), 384.0f, 0.6f);
    EXPECT_FALSE(drewImage(GuiTexture::Exit0)) << "a picture has no exit button";

    // Held and moved: the drag starts where the mouse is, and the picture follows it.
    view->leftDown = true;
    ASSERT_TRUE(frameAt(500, 380));
    EXPECT_TRUE(gui->documentDragging);
    ASSERT_TRUE(frameAt(600, 330));
    shown = picture();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(centreX(*shown), 612.0f, 0.6f);
    EXPECT_NEAR(centreY(*shown), 334.0f, 0.6f);
    // Released: the pan keeps the way the mouse went.
    view->leftDown = false;
    ASSERT_TRUE(frameAt(600, 330));
    EXPECT_FALSE(gui->documentDragging);
    EXPECT_NEAR(gui->documentPanX * 1024.0f, 100.0f, 0.01f);
    EXPECT_NEAR(gui->documentPanY * 768.0f, -50.0f, 0.01f);
    ASSERT_TRUE(frameAt(10, 10));
    shown = picture();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(centreX(*shown), 612.0f, 0.6f);

    // A drag beyond the screen: the centre stays on the screen and the pan at half of it.
    view->leftDown = true;
    ASSERT_TRUE(frameAt(5, 5));
    ASSERT_TRUE(frameAt(1023, 767));
    shown = picture();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(centreX(*shown), 1024.0f, 0.6f);
    EXPECT_NEAR(centreY(*shown), 768.0f, 0.6f);
    view->leftDown = false;
    ASSERT_TRUE(frameAt(1023, 767));
    EXPECT_FLOAT_EQ(gui->documentPanX, 0.5f);
    EXPECT_FLOAT_EQ(gui->documentPanY, 0.5f);

    // Held and moved over a control: no drag.
    gui->documentPanX = gui->documentPanY = 0.0f;
    view->leftDown = true;
    ASSERT_TRUE(frameAt(controlX(2) - 10, controlY()));
    ASSERT_TRUE(frameAt(controlX(2), controlY()));
    EXPECT_FALSE(gui->documentDragging);
    view->leftDown = false;
}

TEST_F(DocumentViewer, TheControlsTurnZoomAndResetWhileHeld) {
    openPicture();
    ASSERT_TRUE(frameAt(0, 0));
    struct Case {
        const char* label;
        int control;
        float seconds;
        int frames;
        float rotation, zoom;
    };
    const Case cases[] = {
        {"turn clockwise", 0, 0.25f, 2, 0.5f, 1.0f},
        {"turn back", 1, 0.5f, 3, -1.0f, 1.0f},
        {"zoom in for 3 s stops at 2", 3, 0.25f, 12, -1.0f, 2.0f},
        {"zoom out stops at 0.3", 4, 0.5f, 8, -1.0f, 0.3f},
        {"reset", 2, 0.25f, 1, 0.0f, 1.0f},
    };
    gui->documentPanX = 0.2f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setMouse(controlX(c.control), controlY());
        view->leftDown = true;
        for (int i = 0; i < c.frames; ++i) ASSERT_TRUE(frame(c.seconds));
        view->leftDown = false;
        EXPECT_NEAR(gui->documentRotation, c.rotation, 1e-5f);
        EXPECT_NEAR(gui->documentZoom, c.zoom, 1e-5f);
        EXPECT_FALSE(gui->documentDragging);
    }
    EXPECT_FLOAT_EQ(gui->documentPanX, 0.0f) << "reset puts the pan back";

    // Hovered without the button: the second picture, nothing changes.
    ASSERT_TRUE(frameAt(controlX(3), controlY()));
    EXPECT_FLOAT_EQ(gui->documentZoom, 1.0f);
    bool hoverPicture = false;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
        hoverPicture = hoverPicture || (c.texture && c.texture->requestedPath == "gui/plus1.png");
    EXPECT_TRUE(hoverPicture);

    // The wheel zooms by 0.1 a step, clamped, and only while input is enabled.
    view->wheel = 3.0f;
    ASSERT_TRUE(frameAt(100, 100));
    EXPECT_NEAR(gui->documentZoom, 1.3f, 1e-5f);
    view->wheel = 20.0f;
    ASSERT_TRUE(frame());
    EXPECT_FLOAT_EQ(gui->documentZoom, 2.0f);
    view->setInputEnabled(false);
    view->wheel = -5.0f;
    ASSERT_TRUE(frame());
    view->setInputEnabled(true);
    EXPECT_FLOAT_EQ(gui->documentZoom, 2.0f);

    // The picture is drawn turned and scaled by the view (its diagonal grows with the zoom).
    gui->documentRotation = 0.0f;
    ASSERT_TRUE(frame());
    const std::optional<GuiDrawCommand> shown = picture();
    ASSERT_TRUE(shown);
    EXPECT_NEAR((shown->points[1].x - shown->points[0].x) * 1024.0f, 512.0f, 0.6f);

    // A text document puts the view back.
    gui->documentRotation = 1.0f;
    openText("A note.");
    ASSERT_TRUE(frame());
    EXPECT_FLOAT_EQ(gui->documentZoom, 1.0f);
    EXPECT_FLOAT_EQ(gui->documentRotation, 0.0f);
    EXPECT_FALSE(picture());
}

} // namespace
} // namespace guiobjecttest
