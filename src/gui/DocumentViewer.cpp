// The document viewer: letters, books, notes and drawings the player found. A document is
// either a picture alone, which the player drags, turns and zooms, or a text laid out in
// pages on a background picture, one page or two side by side (book layout), with page
// arrows and links to other document files. The session keeps the open document and the
// HUD pass calls renderDocument every frame while one is open, with the world paused;
// false closes it.
//
// Pages: the first frame of a text lays it out into `documentPages` (the session empties
// them for every document it opens, so a link's document is laid out on the next frame).
// A link line counts one line of the font when paginating, whatever its link text. A
// paragraph taller than a whole page is carried over row by row (as the page draws its
// rows), so no text runs below the page. No page is blank: the blank lines a page break
// meets are dropped. A heading (a line of two or more letters, all capitals) stays on the page of
// the text after it: it starts the next page when that text cannot start below it, and a
// paragraph under a heading that does not fit below it is carried over row by row. Besides
// newlines, the written breaks backslash-n and "/n" end lines, except inside a link line's
// file name, where they belong to the name ("documents/notes.txt").
//
// Link lines: a line that starts with "[", is at least 7 characters long and holds a "]"
// at or after position 6. The five characters after the "[" are not read; the name runs
// from position 6 to that "]" and the shown text from there to "[/link]" (the rest of the
// line without one). Any other line is plain text. A clicked link opens "file=" + name
// through the session's openDocument, which alone decides what may be read: a name that
// leaves the content folders opens an empty text and reads nothing.
//
// The picture's pan, zoom and turn persist across frames of a picture document; any text
// document and the reset button put them back. Lengths are px at font scale 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

namespace documentviewer {
namespace {

constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kTextColour = 0xff000000u;
constexpr uint32_t kLinkColour = 0xff752a21u;
constexpr uint32_t kLinkHoverColour = 0xff993327u;
constexpr int kKeyLeft = 0x25, kKeyRight = 0x27;
constexpr float kExitSize = 64.0f;
constexpr float kArrowWidth = 64.0f, kArrowHeight = 32.0f;
constexpr float kControlSize = 64.0f, kControlPitch = 1.1f;
constexpr float kMinZoom = 0.3f, kMaxZoom = 2.0f;
constexpr float kMaxPan = 0.5f;
constexpr float kWheelZoom = 0.1f;
// The background's size factors come from content: a factor that is not a finite positive
// number is taken as 1, and none grows the background beyond this.
constexpr double kMaxBackgroundScale = 100.0;
constexpr size_t kLinkNameStart = 6;
constexpr size_t kShortestLinkLine = 7;

// The font slot of a document's font kind.
int fontSlot(int32_t kind) { return kind == 1 ? 6 : kind == 3 ? 4 : 5; }

double backgroundScale(double factor) {
    if (!std::isfinite(factor) || factor <= 0.0) return 1.0;
    return std::min(factor, kMaxBackgroundScale);
}

// A link line's parts; `isLink` false for plain text.
struct LinkLine {
    bool isLink = false;
    std::string name;
    std::string shown;
};

LinkLine parseLinkLine(const std::string& line) {
    LinkLine link;
    if (line.size() < kShortestLinkLine || line[0] != '[') return link;
    const size_t close = line.find(']', kLinkNameStart);
    if (close == std::string::npos) return link;
    link.isLink = true;
    link.name = line.substr(kLinkNameStart, close - kLinkNameStart);
    const size_t end = line.find("[/link]", close + 1);
    link.shown = line.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1);
    return link;
}

// The written line breaks (backslash-n and "/n") made newlines. One inside the file name of
// a link line ("[link=documents/notes.txt]", "[link=documents\\notes.txt]": the line's
// first "]" after the name's start) is part of the name, not a break. One pass over the text.
std::string breakLines(const std::string& text) {
    const size_t npos = std::string::npos;
    // The next written break ("/n" or backslash-n) at or after `from`.
    auto findWritten = [&text](size_t from) {
        for (size_t at = text.find_first_of("/\\", from); at != npos; at = text.find_first_of("/\\", at + 1))
            if (at + 1 < text.size() && text[at + 1] == 'n') return at;
        return npos;
    };
    std::string out;
    out.reserve(text.size());
    size_t start = 0;  // the start of the current line
    // The next "]", newline and written break at or after the line's start, each found
    // again only once the line has passed it.
    size_t nextClose = text.find(']'), nextNewline = text.find('\n'), nextSlash = findWritten(0);
    while (true) {
        if (nextClose != npos && nextClose < start) nextClose = text.find(']', start);
        if (nextNewline != npos && nextNewline < start) nextNewline = text.find('\n', start);
        if (nextSlash != npos && nextSlash < start) nextSlash = findWritten(start);
        const bool linkLine = start < text.size() && text[start] == '[' && nextClose != npos &&
                              nextClose < nextNewline && nextClose >= start + kLinkNameStart;
        if (linkLine && nextSlash != npos && nextSlash > start + kLinkNameStart && nextSlash < nextClose)
            nextSlash = findWritten(nextClose + 1);
        if (nextSlash == npos && nextNewline == npos) {
            out.append(text, start, npos);
            return out;
        }
        const bool atSlash = nextNewline == npos || (nextSlash != npos && nextSlash < nextNewline);
        const size_t at = atSlash ? nextSlash : nextNewline;
        out.append(text, start, at - start);
        out += '\n';
        start = at + (atSlash ? 2 : 1);
    }
}

// The text's lines; a newline at the very end starts no further line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A page's words split at single spaces (two spaces give an empty word between them).
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return words;
}

} // namespace
} // namespace documentviewer

bool FerrowsGUI::drawDocumentText(float left, float top, float right, const std::string& pageText,
                                  const std::string& picture, const std::string& background, bool bookLayout,
                                  double scaleX, double scaleY, int32_t font) {
    using namespace documentviewer;
    View& v = *view;
    const int slot = fontSlot(font);
    const float spaceWidth = v.getTextWidth(" ", slot);
    const float lineHeight = v.getFontHeight(slot);
    float x = left, y = top;
    for (const std::string& line : splitLines(pageText)) {
        const LinkLine link = parseLinkLine(line);
        const std::vector<std::string> words = link.isLink ? std::vector<std::string>{link.shown} : splitWords(line);
        for (const std::string& word : words) {
            const float width = v.getTextWidth(word, slot);
            // A word wider than the page starts at the left edge and is not moved down again.
            if (x + width > right && x > left) {
                x = left;
                y += lineHeight;
            }
            if (link.isLink) {
                if (v.textLink(x, y, std::min(x + width, right), word, slot, true, kLinkColour, kLinkHoverColour,
                               nullptr)) {
                    v.clearMouseButtons();
                    getSinglePlayer().openDocument(picture, background, "file=" + link.name, bookLayout, font, scaleX,
                                                   scaleY);
                    return true;
                }
            } else {
                v.drawText(x, y, word, slot, false, false, kTextColour, 0);
            }
            x += width + spaceWidth;
        }
        x = left;
        y += lineHeight;
    }
    return false;
}

namespace documentviewer {
namespace {

// One design px at the font scale (screen fractions), and the mouse, for one frame.
struct DocumentFrame {
    float s = 1.0f;
    float pxW = 0.0f, pxH = 0.0f;
    float mouseX = 0.0f, mouseY = 0.0f;
};

// The background's square and the text area on it (the left page in the book layout).
struct DocumentArea {
    float backWidth = 0.0f, backHeight = 0.0f;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float pageWidth() const { return right - left; }
    float pageHeight() const { return bottom - top; }
};

// What a text document's frame ended with.
enum class TextPageOutcome { Shown, Closed, LinkOpened };

// The picture alone, following the mouse while dragged.
void drawDocumentPicture(FerrowsGUI& gui, View& v, const DocumentFrame& df, const std::string& picture) {
    float centreX = 0.5f + gui.documentPanX, centreY = 0.5f + gui.documentPanY;
    if (gui.documentDragging) {
        centreX = std::clamp(df.mouseX - gui.dragGrabX + gui.documentPanX + 0.5f, 0.0f, 1.0f);
        centreY = std::clamp(df.mouseY - gui.dragGrabY + gui.documentPanY + 0.5f, 0.0f, 1.0f);
    }
    v.drawImage(centreX, centreY, gui.heldPicture(picture), true, gui.documentZoom, gui.documentRotation);
}

// A plain line's rows as drawDocumentText wraps it at the width: words joined by single
// spaces, a word wider than the width alone on its row.
std::vector<std::string> wrapRows(View& v, const std::string& line, int slot, float width) {
    const float spaceWidth = v.getTextWidth(" ", slot);
    std::vector<std::string> rows;
    std::string row;
    float x = 0.0f;
    bool rowStarted = false;
    for (const std::string& word : splitWords(line)) {
        const float w = v.getTextWidth(word, slot);
        if (rowStarted && x + w > width && x > 0.0f) {
            rows.push_back(row);
            row.clear();
            x = 0.0f;
            rowStarted = false;
        }
        if (rowStarted) row += ' ';
        row += word;
        rowStarted = true;
        x += w + spaceWidth;
    }
    rows.push_back(row);
    return rows;
}

// One line of the text measured at the page's width, and what it is to the pages.
struct PageLine {
    std::string text;
    std::vector<std::string> rows; // a line of words: its rows as drawDocumentText wraps them
    float height = 0.0f;
    bool blank = false;   // empty, or spaces alone
    bool heading = false; // words whose letters are all capitals ("BOG HOUNDS")
};

bool isBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// A heading: a line of two letters or more, every one of them a capital ("BOG HOUNDS";
// not "L2").
bool isHeadingLine(const std::string& line) {
    int letters = 0;
    for (const char c : line) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') ++letters;
    }
    return letters >= 2;
}

// The text's lines measured: a blank or link line is one line of the font high, a line of
// words its wrapped height.
std::vector<PageLine> measureLines(View& v, const std::string& text, int slot, float pageWidth) {
    const float fontHeight = v.getFontHeight(slot);
    std::vector<PageLine> lines;
    for (const std::string& line : splitLines(text)) {
        PageLine measured;
        measured.text = line;
        measured.height = fontHeight;
        measured.blank = isBlankLine(line);
        if (!measured.blank && !parseLinkLine(line).isLink) {
            measured.rows = wrapRows(v, line, slot, pageWidth);
            measured.height = std::max(v.getTextHeight(line, slot, pageWidth),
                                       fontHeight * static_cast<float>(measured.rows.size()));
            measured.heading = isHeadingLine(line);
        }
        lines.push_back(std::move(measured));
    }
    return lines;
}

// Fills pages line by line. A page is kept only once it holds text: the blank lines a page
// break meets are dropped, so no page is blank and none after the first starts with one.
class PageFiller {
public:
    PageFiller(std::vector<std::string>& pages, float pageHeight, float rowHeight)
        : pages_(pages), pageHeight_(pageHeight), rowHeight_(rowHeight) {}

    void blankLine(const PageLine& line) {
        if (!hasText_ && !pages_.empty()) return;
        if (!fits(line.height)) {
            endPage();
            return;
        }
        put(line.text, line.height);
    }

    // A heading starts the next page unless what must stand with it (`keptWithIt`,
    // keptWithHeading) fits below it on this one; one right under another heading goes
    // where that one went.
    void headingLine(const PageLine& line, float keptWithIt) {
        if (hasText_ && !endsOnHeading_ && !fits(line.height + keptWithIt)) endPage();
        textLine(line);
    }

    // A line that does not fit below the page's lines starts the next page. A paragraph
    // taller than a whole page would run off any page it started, and one under a heading
    // would leave the heading behind, so those fill the rows left on the page and carry the
    // rest over to the next ones.
    void textLine(const PageLine& line) {
        if (!line.rows.empty() && rowHeight_ > 0.0f &&
            (line.height > pageHeight_ || (endsOnHeading_ && !line.heading && !fits(line.height)))) {
            carryRows(line);
            return;
        }
        if (!fits(line.height)) endPage();
        put(line.text, line.height);
        hasText_ = true;
        endsOnHeading_ = line.heading;
    }

    void finish() {
        if (hasText_ || pages_.empty()) pages_.push_back(page_);
    }

    // What must stand below a heading on its page: the blank lines and headings after it and
    // the first of the text that follows: the whole line where it can stand so under the
    // heading on a page, else the one row it is carried over from. Nothing when no text
    // follows, or when the headings and blank lines alone would fill more than a page.
    static float keptWithHeading(const std::vector<PageLine>& lines, size_t heading, float pageHeight,
                                 float rowHeight) {
        const float headingHeight = lines[heading].height;
        float kept = 0.0f;
        for (size_t next = heading + 1; next < lines.size(); ++next) {
            const PageLine& line = lines[next];
            if (line.blank || line.heading) {
                kept += line.height;
                if (headingHeight + kept > pageHeight) return 0.0f;
                continue;
            }
            const bool whole =
                line.rows.empty() || rowHeight <= 0.0f || headingHeight + kept + line.height <= pageHeight;
            return kept + (whole ? line.height : rowHeight);
        }
        return 0.0f;
    }

private:
    bool fits(float height) const { return running_ + height <= pageHeight_; }

    void put(const std::string& text, float height) {
        page_ += text;
        page_ += '\n';
        running_ += height;
    }

    void endPage() {
        if (hasText_) pages_.push_back(page_);
        page_.clear();
        running_ = 0.0f;
        hasText_ = endsOnHeading_ = false;
    }

    // Row by row: as many as the page still holds, the rest on the next pages; a page too
    // low for one row still shows one.
    void carryRows(const PageLine& line) {
        size_t next = 0;
        while (next < line.rows.size()) {
            const float left = pageHeight_ - running_;
            size_t fit = left >= rowHeight_ ? static_cast<size_t>(left / rowHeight_) : 0;
            if (fit == 0 && running_ > 0.0f) {
                endPage();
                continue;
            }
            fit = std::clamp<size_t>(fit, 1, line.rows.size() - next);
            std::string part;
            for (size_t r = next; r < next + fit; ++r) {
                if (r > next) part += ' ';
                part += line.rows[r];
            }
            put(part, rowHeight_ * static_cast<float>(fit));
            hasText_ = true;
            endsOnHeading_ = false;
            next += fit;
            if (next < line.rows.size()) endPage();
        }
    }

    std::vector<std::string>& pages_;
    const float pageHeight_, rowHeight_;
    std::string page_;
    float running_ = 0.0f;
    bool hasText_ = false;       // the page holds a line that is not blank
    bool endsOnHeading_ = false; // and the last of them is a heading
};

// The text laid out into pages once per document (PageFiller): no page blank, no heading
// left at a page's end with its text on the next, no paragraph run below a page; a link
// line counts one line of the font.
void layOutDocumentPages(FerrowsGUI& gui, View& v, const DocumentArea& area, const std::string& text, int slot) {
    if (!gui.documentPages.empty()) return;
    const std::string laidOut = expandTextMacros(breakLines(text), nullptr);
    const float rowHeight = v.getFontHeight(slot), pageHeight = area.pageHeight();
    const std::vector<PageLine> lines = measureLines(v, laidOut, slot, area.pageWidth());
    PageFiller filler(gui.documentPages, pageHeight, rowHeight);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].blank)
            filler.blankLine(lines[i]);
        else if (lines[i].heading)
            filler.headingLine(lines[i], PageFiller::keptWithHeading(lines, i, pageHeight, rowHeight));
        else
            filler.textLine(lines[i]);
    }
    filler.finish();
}

// The page arrows near the background's bottom corners, and the Left and Right keys; the
// book layout turns two pages at a time.
void turnDocumentPages(FerrowsGUI& gui, View& v, const DocumentFrame& df, const DocumentArea& area, bool bookLayout,
                       int32_t count) {
    const int32_t step = bookLayout ? 2 : 1;
    const float arrowW = kArrowWidth * df.pxW, arrowH = kArrowHeight * df.pxH;
    const float arrowTop = 0.5f + 0.45f * area.backHeight - 0.5f * arrowH;
    if (gui.documentPage > 0) {
        const bool clicked = v.imageButton(area.left, arrowTop, area.left + arrowW, arrowTop + arrowH,
                                           gui.texture(GuiTexture::ArrowLeft0), gui.texture(GuiTexture::ArrowLeft1),
                                           std::string(), false, true);
        if (clicked || v.isKeyPressed(kKeyLeft)) {
            v.clearKey(kKeyLeft);
            gui.documentPage = std::max(0, gui.documentPage - step);
        }
    }
    const bool further = bookLayout ? count > 1 && gui.documentPage < count - 2 : gui.documentPage < count - 1;
    if (!further) return;
    const float arrowRight = 0.5f + 0.4f * area.backWidth;
    const bool clicked = v.imageButton(arrowRight - arrowW, arrowTop, arrowRight, arrowTop + arrowH,
                                       gui.texture(GuiTexture::ArrowRight0), gui.texture(GuiTexture::ArrowRight1),
                                       std::string(), false, true);
    if (clicked || v.isKeyPressed(kKeyRight)) {
        v.clearKey(kKeyRight);
        gui.documentPage += step;
    }
}

// A text document: the background centred, the exit button at its bottom right corner
// (kept on the screen), the pages laid out, the shown page (and the next beside it in the
// book layout) and the page arrows.
TextPageOutcome renderDocumentPages(FerrowsGUI& gui, View& v, const DocumentFrame& df, const std::string& picture,
                                    const std::string& background, const std::string& text, bool bookLayout,
                                    double scaleX, double scaleY, int32_t font) {
    LoadedTexture* back = gui.heldPicture(background);
    DocumentArea area;
    area.backWidth = v.getImageWidth(back) * df.s * static_cast<float>(backgroundScale(scaleX));
    area.backHeight = v.getImageHeight(back) * df.s * static_cast<float>(backgroundScale(scaleY));
    const float bw = area.backWidth, bh = area.backHeight;
    const float backLeft = 0.5f - bw * 0.5f, backTop = 0.5f - bh * 0.5f;
    const float backRight = backLeft + bw, backBottom = backTop + bh;
    v.drawImageRect(backLeft, backTop, backRight, backBottom, back, kWhite, 1.0f, nullptr, true);

    const float exitW = kExitSize * df.pxW, exitH = kExitSize * df.pxH;
    const float exitLeft = std::min(backRight - 0.3f * exitW, 0.995f - exitW);
    const float exitTop = std::min(backBottom - 1.2f * exitH, 1.0f - 1.2f * exitH);
    if (v.imageButton(exitLeft, exitTop, exitLeft + exitW, exitTop + exitH, gui.texture(GuiTexture::Exit0),
                      gui.texture(GuiTexture::Exit1), std::string(), false, true)) {
        v.clearMouseButtons();
        return TextPageOutcome::Closed;
    }

    area.top = 0.5f - 0.4f * bh;
    area.bottom = 0.5f + 0.4f * bh;
    area.left = 0.5f - 0.4f * bw;
    area.right = bookLayout ? 0.5f - 0.01f * bw : 0.5f + 0.4f * bw;
    layOutDocumentPages(gui, v, area, text, fontSlot(font));

    const int32_t count = static_cast<int32_t>(std::min<size_t>(gui.documentPages.size(), INT32_MAX));
    gui.documentPage = std::clamp(gui.documentPage, 0, count - 1);
    // Copies: a clicked link replaces the document and empties the pages.
    const std::string leftPage = gui.documentPages[static_cast<size_t>(gui.documentPage)];
    const std::string rightPage = bookLayout && gui.documentPage + 1 < count
                                      ? gui.documentPages[static_cast<size_t>(gui.documentPage) + 1]
                                      : "";
    if (gui.drawDocumentText(area.left, area.top, area.right, leftPage, picture, background, bookLayout, scaleX,
                             scaleY, font))
        return TextPageOutcome::LinkOpened;
    if (bookLayout && gui.documentPage + 1 < count &&
        gui.drawDocumentText(0.51f, area.top, 0.51f + area.pageWidth(), rightPage, picture, background, bookLayout,
                             scaleX, scaleY, font))
        return TextPageOutcome::LinkOpened;
    turnDocumentPages(gui, v, df, area, bookLayout, count);
    return TextPageOutcome::Shown;
}

// The picture's controls in a row at the bottom right, acting while the button is held
// (turn either way, reset, zoom in and out), then the wheel's zoom. True when the mouse is
// over a control.
bool handlePictureControls(FerrowsGUI& gui, View& v, const DocumentFrame& df, bool held, float frameSeconds) {
    struct Control {
        const char* normal;
        const char* hover;
    };
    static const Control kControls[] = {
        {"gui/rotatecw0.png", "gui/rotatecw1.png"}, {"gui/rotateccw0.png", "gui/rotateccw1.png"},
        {"gui/reset0.png", "gui/reset1.png"},       {"gui/plus0.png", "gui/plus1.png"},
        {"gui/minus0.png", "gui/minus1.png"},
    };
    constexpr int kControlCount = 5;
    const float controlW = kControlSize * df.pxW, controlH = kControlSize * df.pxH;
    const float rowRight = 0.995f, controlTop = 0.995f - controlH;
    bool overControl = false;
    for (int i = 0; i < kControlCount; ++i) {
        const float x1 = rowRight - controlW - static_cast<float>(kControlCount - 1 - i) * kControlPitch * controlW;
        const bool hovered = v.isMouseOver(x1, controlTop, x1 + controlW, controlTop + controlH);
        v.drawImageRect(x1, controlTop, x1 + controlW, controlTop + controlH,
                        gui.heldPicture(hovered ? kControls[i].hover : kControls[i].normal), kWhite, 1.0f, nullptr,
                        true);
        if (!hovered) continue;
        overControl = true;
        v.setCursor(0);
        if (!held) continue;
        switch (i) {
        case 0: gui.documentRotation += frameSeconds; break;
        case 1: gui.documentRotation -= frameSeconds; break;
        case 2:
            gui.documentRotation = 0.0f;
            gui.documentZoom = 1.0f;
            gui.documentPanX = gui.documentPanY = 0.0f;
            break;
        case 3: gui.documentZoom += frameSeconds; break;
        default: gui.documentZoom -= frameSeconds; break;
        }
    }
    if (v.inputEnabled && v.wheel != 0.0f) {
        gui.documentZoom += kWheelZoom * v.wheel;
        v.wheel = 0.0f;
    }
    gui.documentZoom = std::clamp(gui.documentZoom, kMinZoom, kMaxZoom);
    return overControl;
}

// The picture's drag: it starts where the held button moved off the controls and pans by
// how far the mouse went when the button comes up.
void dragDocumentPicture(FerrowsGUI& gui, View& v, const DocumentFrame& df, bool held, bool overControl) {
    if (gui.documentDragging) {
        if (!held) {
            gui.documentPanX += df.mouseX - gui.dragGrabX;
            gui.documentPanY += df.mouseY - gui.dragGrabY;
            gui.documentDragging = false;
        }
    } else if (held && v.hasMouseMoved() && !overControl) {
        gui.documentDragging = true;
        gui.dragGrabX = df.mouseX;
        gui.dragGrabY = df.mouseY;
    }
    gui.documentPanX = std::clamp(gui.documentPanX, -kMaxPan, kMaxPan);
    gui.documentPanY = std::clamp(gui.documentPanY, -kMaxPan, kMaxPan);
}

// Any other key closes the document (the arrows turn pages, the feedback key is the
// feedback form's); mouse buttons are no keys here. True when one did.
bool otherKeyClosesDocument(FerrowsGUI& gui, View& v) {
    const int feedbackKey = getOptions().keyBindings[kBindFeedback];
    for (int code = 0; code < 255; ++code) {
        if (code == 1 || code == 2 || code == 4) continue;
        if (code == kKeyLeft || code == kKeyRight || code == feedbackKey) continue;
        if (v.isKeyPressed(code)) {
            v.clearKeys();
            gui.documentDragging = false;
            return true;
        }
    }
    return false;
}

} // namespace
} // namespace documentviewer

bool FerrowsGUI::renderDocument(const std::string& picture, const std::string& background, float frameSeconds,
                                const std::string& text, bool bookLayout, double scaleX, double scaleY, int32_t font) {
    using namespace documentviewer;
    // Without a view nothing can show the document, so it closes.
    if (!view) return false;
    View& v = *view;
    const int32_t pageAtStart = documentPage;
    DocumentFrame df;
    df.s = v.getFontScale();
    df.pxW = df.s / static_cast<float>(std::max(1, v.width()));
    df.pxH = df.s / static_cast<float>(std::max(1, v.height()));

    // The right button closes the document.
    if (v.isRightMouseDown()) {
        v.clearMouseButtons();
        documentDragging = false;
        return false;
    }

    // A text resets the picture's view.
    if (!text.empty()) {
        documentRotation = 0.0f;
        documentZoom = 1.0f;
        documentPanX = documentPanY = 0.0f;
        documentDragging = false;
    }

    df.mouseX = v.getMouseX();
    df.mouseY = v.getMouseY();
    if (text.empty()) {
        drawDocumentPicture(*this, v, df, picture);
        const bool held = v.isMouseDown();
        const bool overControl = handlePictureControls(*this, v, df, held, frameSeconds);
        dragDocumentPicture(*this, v, df, held, overControl);
    } else {
        const TextPageOutcome outcome =
            renderDocumentPages(*this, v, df, picture, background, text, bookLayout, scaleX, scaleY, font);
        if (outcome == TextPageOutcome::Closed) return false;
        if (outcome == TextPageOutcome::LinkOpened) return true;
    }

    // A turned page rustles.
    if (documentPage != pageAtStart) getSoundEngine().playSound("changepage", false, 1.0f, 1.0f);
    return !otherKeyClosesDocument(*this, v);
}
