// Every letter and digit of every font slot drawn alone through the real view under the test
// display, at every text size the slider gives in the play tests' 1280 x 720 window and in
// one of odd sides, and compared with FreeType's own rendering of the slot's face at the
// slot's size: each glyph lands whole where its bitmap says (bright coverage over a black
// panel, nothing beside it), the dots of "i" and "j" stand apart from their stems, "M" and "N"
// keep their middle strokes as bright as strokes (so they read apart from "H"), and no two
// characters draw the same picture; every capital's horizontal strokes stand at least half as
// far from the ground as its stem, over the world and over the launcher; and wrapped lines
// keep a clear row between the tails of one and the letters of the next. Also the same rules
// on the glyphs the slots load at every size the text-size slider gives in the windows the
// game offers, with every advance the face's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/GuiFont.h"
#include "graphics/View.h"
#include "support/SmallRealWindow.h"

namespace {


const std::string kGlyphLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// One character's picture: coverage rows and where its top-left pixel lies from the pen on
// the baseline (y down).
struct GlyphPicture {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<int> values;
    std::vector<GuiStroke> strokes;  // FreeType's pictures: the outline's horizontal strokes
    int at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    bool operator==(const GlyphPicture& o) const {
        return left == o.left && top == o.top && width == o.width && rows == o.rows && values == o.values;
    }
};

// FreeType's rendering of a face's characters at a size, loaded, emboldened (as the slot was,
// by the loader's own step) and turned into 8-bit bitmaps the way the slots' table says.
class FreeTypeGlyphs {
public:
    FreeTypeGlyphs() { FT_Init_FreeType(&library_); }
    ~FreeTypeGlyphs() {
        if (library_) FT_Done_FreeType(library_);
    }
    FreeTypeGlyphs(const FreeTypeGlyphs&) = delete;
    FreeTypeGlyphs& operator=(const FreeTypeGlyphs&) = delete;

    // The characters' pictures (top counted down from the baseline as -bitmap top); empty
    // when the face cannot be opened.
    std::map<char, GlyphPicture> render(const std::string& path, int size, GuiEmboldening emboldening, bool hinting,
                                        const std::string& characters = kGlyphLetters) {
        std::map<char, GlyphPicture> out;
        FT_Face face = open(path, size);
        if (!face) return out;
        for (char c : characters) {
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(c)), loadFlags(hinting)) != 0)
                continue;
            GuiFont::emboldenOutline(&face->glyph->outline, emboldening, static_cast<unsigned char>(c));
            const std::vector<GuiStroke> strokes = GuiFont::horizontalStrokes(&face->glyph->outline);
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
                GlyphPicture& p = out[c];
                p.left = bitmapGlyph->left;
                p.top = -bitmapGlyph->top;
                p.width = static_cast<int>(bitmap.width);
                p.rows = static_cast<int>(bitmap.rows);
                p.strokes = strokes;
                for (int y = 0; y < p.rows; ++y)
                    for (int x = 0; x < p.width; ++x) p.values.push_back(bitmap.buffer[y * bitmap.pitch + x]);
            }
            FT_Done_Glyph(glyph);
        }
        FT_Done_Face(face);
        return out;
    }

    // The advance (16.16 pixels) the face gives each character code 0..127 at the size, loaded
    // the slots' way with its outline untouched; -1 for one that does not load, none when the
    // face cannot be opened.
    std::vector<long> advances(const std::string& path, int size, bool hinting) {
        std::vector<long> out;
        FT_Face face = open(path, size);
        if (!face) return out;
        for (int c = 0; c < GuiFont::kGlyphCount; ++c) {
            const bool loaded =
                FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(c)), loadFlags(hinting)) == 0;
            out.push_back(loaded ? face->glyph->advance.x * 1024 : -1);
        }
        FT_Done_Face(face);
        return out;
    }

private:
    static FT_Int32 loadFlags(bool hinting) { return hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_AUTOHINT; }
    FT_Face open(const std::string& path, int size) {
        FT_Face face = nullptr;
        if (!library_ || FT_New_Face(library_, path.c_str(), 0, &face) != 0) return nullptr;
        FT_Set_Char_Size(face, size * 64, size * 64, 72, 72);
        return face;
    }

    FT_Library library_ = nullptr;
};

// The picture cut to its ink (values above `floor`), so blank rows and columns around it
// do not tell two characters apart.
GlyphPicture inkOf(const GlyphPicture& p, int floor) {
    int x0 = p.width, y0 = p.rows, x1 = -1, y1 = -1;
    for (int y = 0; y < p.rows; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) > floor) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    GlyphPicture out;
    if (x1 < 0) return out;
    out.left = p.left + x0;
    out.top = p.top + y0;
    out.width = x1 - x0 + 1;
    out.rows = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.values.push_back(p.at(x, y));
    return out;
}

// A dot stands apart from its stem when, going down, a row reaching kDotInk (three eighths
// covered: the dot of the thinnest face at 8 pixels is half a pixel high) comes before a
// row staying at or below kClearRow (a quarter covered) and ink again.
constexpr int kDotInk = 96, kClearRow = 64;

// Whether the dot on top of a picture stands apart from the stem below it: going down, ink
// (a row reaching `ink`), then a row that stays at or below `gap`, then ink again.
bool dotStandsApart(const GlyphPicture& p, int ink, int gap) {
    int phase = 0;
    for (int y = 0; y < p.rows; ++y) {
        int peak = 0;
        for (int x = 0; x < p.width; ++x) peak = std::max(peak, p.at(x, y));
        if (phase == 0 && peak >= ink) phase = 1;
        else if (phase == 1 && peak <= gap) phase = 2;
        else if (phase == 2 && peak >= ink) return true;
    }
    return false;
}

// Letters that differ from another only in their middle strokes, and that other letter: with
// those strokes faded beside the stems "Marra" reads as "Harra" and "No" as "llo".
constexpr struct {
    char letter, without;
} kMiddleStrokeLetters[] = {{'M', 'H'}, {'N', 'H'}};

// The rows of a letter's picture that put a stroke between its stems: ink reaching three
// quarters of the letter's brightest in the columns between its stems. The stems are as wide
// as those of `stems`, the letter without middle strokes ("H", whose stems end where the
// columns clear in half of its rows or more begin; the letter itself may be wider, as "M" is).
// Pictures are cut to their ink above `clear`; `shown` turns coverage into the picture's values
// (coverage itself, or as the text drawer shows it over black). The rows are counted down from
// the baseline, so two letters' rows compare.
std::vector<int> middleStrokeRows(const GlyphPicture& picture, const GlyphPicture& stems, int clear,
                                  int (*shown)(int)) {
    const GlyphPicture ink = inkOf(picture, shown(clear)), stemInk = inkOf(stems, shown(clear));
    auto clearColumn = [&](int x) {
        int clearRows = 0;
        for (int y = 0; y < stemInk.rows; ++y) clearRows += stemInk.at(x, y) <= shown(clear) ? 1 : 0;
        return clearRows * 2 >= stemInk.rows;
    };
    int from = 0, to = stemInk.width;
    while (from < to && clearColumn(from)) ++from;
    while (from < to && !clearColumn(from)) ++from;
    while (to > from && clearColumn(to - 1)) --to;
    while (to > from && !clearColumn(to - 1)) --to;
    const int right = ink.width - (stemInk.width - to);
    int brightest = 0, peak = 0;
    for (int v : ink.values) peak = std::max(peak, v);
    while (brightest < 255 && shown(brightest + 1) <= peak) ++brightest;
    std::vector<int> rows;
    for (int y = 0; y < ink.rows; ++y) {
        int middle = 0;
        for (int x = from; x < right; ++x) middle = std::max(middle, ink.at(x, y));
        if (middle > 0 && middle >= shown(brightest * 3 / 4)) rows.push_back(ink.top + y);
    }
    return rows;
}

// The letters of kMiddleStrokeLetters whose middle strokes do not stand out from the letter
// without them (a stroke between the stems on no row but those of that letter's crossbar),
// as "'M' reads as 'H' (...)" entries. A crossbar as bright as the stems is a stroke between
// them too: at the smallest sizes it covers a row the middle strokes of "N" may reach only
// once between the stems, and that row, lower or higher than the crossbar's, is all that
// tells them apart.
std::string fadedMiddleStrokes(const std::map<char, GlyphPicture>& pictures, int clear, int (*shown)(int)) {
    std::string faded;
    for (const auto& pair : kMiddleStrokeLetters) {
        const GlyphPicture& letter = pictures.at(pair.letter);
        const GlyphPicture& without = pictures.at(pair.without);
        const std::vector<int> letterRows = middleStrokeRows(letter, without, clear, shown);
        const std::vector<int> crossbarRows = middleStrokeRows(without, without, clear, shown);
        const auto offCrossbar = std::count_if(letterRows.begin(), letterRows.end(), [&](int row) {
            return std::find(crossbarRows.begin(), crossbarRows.end(), row) == crossbarRows.end();
        });
        if (offCrossbar == 0)
            faded += std::string("'") + pair.letter + "' reads as '" + pair.without + "' (a stroke between the stems on " +
                     std::to_string(letterRows.size()) + " rows, none off the " + std::to_string(crossbarRows.size()) +
                     " of the crossbar of '" + pair.without + "') ";
    }
    return faded;
}

int coverageAsIs(int coverage) { return coverage; }

// The characters of one slot that draw the same picture, as "a=b" pairs.
std::string sameLooking(const std::map<char, GlyphPicture>& pictures, int floor) {
    std::string same;
    std::map<char, GlyphPicture> inks;
    for (const auto& [c, p] : pictures) inks[c] = inkOf(p, floor);
    for (auto a = inks.begin(); a != inks.end(); ++a)
        for (auto b = std::next(a); b != inks.end(); ++b)
            if (a->second == b->second) same += std::string(1, a->first) + "=" + b->first + " ";
    return same;
}

// The grounds a light text is read over: the world under the menus (white over a mid-tone
// panel, such as the ground shows) and the launcher's grey buttons (light grey on the fill a
// box takes under the pointer).
constexpr struct TextGround {
    const char* name;
    uint32_t panel, ink;
} kTextGrounds[] = {{"the world", 0xFF404040u, 0xFFFFFFFFu}, {"the launcher", 0xFF383838u, 0xFFDCDCDCu}};

// A light text's pixel over a ground for every coverage, as the text drawer draws it: the
// bright coverage table's value is the alpha and the texture's colour is its coverage too, so
// the ink adds in with the alpha squared. Made once per ground.
std::array<int, 257> drawnOverGround(const TextGround& ground) {
    const int panel = static_cast<int>(ground.panel & 0xFF), ink = static_cast<int>(ground.ink & 0xFF);
    std::array<int, 257> values{};
    for (int c = 0; c <= 256; ++c) {
        const double f = c / 256.0;
        const double a = static_cast<int>((std::sqrt(f) + f) * 0.5 * 255) / 255.0;
        values[static_cast<size_t>(c)] = static_cast<int>(std::lround(panel * (1.0 - a) + ink * a * a));
    }
    return values;
}

int pixelsDown(long at) { return static_cast<int>(at >= 0 ? at / 64 : -((-at + 63) / 64)); }

// The capitals drawn with bars and how many horizontal strokes each has at the least (the
// arms of the bar of "T" may count as two), so a stroke the outline's reading missed fails.
constexpr struct {
    char letter;
    size_t strokes;
} kBarredCapitals[] = {{'E', 3}, {'F', 2}, {'H', 1}, {'L', 1}, {'T', 1}, {'Z', 2}};

// The horizontal strokes of a capital that stand less than half as far from their ground as
// its stem (the letter's farthest pixel from the ground), as "'T' stroke on rows 5 to 5: 20
// of the stem's 191" entries. `standing` is the letter's picture (FreeType's, with its strokes)
// holding how far each pixel stands from the ground. A stroke stands as far as its weakest
// whole column, each column as far as its farthest pixel in the rows the stroke reaches into.
std::string faintStrokes(char letter, const GlyphPicture& standing) {
    std::string faint;
    for (const auto& barred : kBarredCapitals)
        if (barred.letter == letter && standing.strokes.size() < barred.strokes)
            faint += std::string("'") + letter + "' has " + std::to_string(standing.strokes.size()) +
                     " horizontal strokes, not " + std::to_string(barred.strokes) + "; ";
    int stem = 0;
    for (int v : standing.values) stem = std::max(stem, v);
    for (const GuiStroke& s : standing.strokes) {
        int from = pixelsDown(s.left + 63), to = pixelsDown(s.right) - 1;
        if (to < from) from = to = pixelsDown((s.left + s.right) / 2);
        const int lowRow = pixelsDown(s.bottom), highRow = pixelsDown(s.top + 63) - 1;  // rows up from the baseline
        int weakest = 255;
        for (int column = from; column <= to; ++column) {
            int farthest = 0;
            for (int row = lowRow; row <= highRow; ++row) {
                const int x = column - standing.left, y = -(row + 1) - standing.top;
                if (x >= 0 && y >= 0 && x < standing.width && y < standing.rows)
                    farthest = std::max(farthest, standing.at(x, y));
            }
            weakest = std::min(weakest, farthest);
        }
        if (weakest * 2 < stem)
            faint += std::string("'") + letter + "' stroke on rows " + std::to_string(lowRow) + " to " +
                     std::to_string(highRow) + ": " + std::to_string(weakest) + " of the stem's " +
                     std::to_string(stem) + "; ";
    }
    return faint;
}

// A letter's coverage turned into how far each pixel stands from the ground as drawn over it.
GlyphPicture standingOver(const GlyphPicture& coverage, const std::array<int, 257>& drawn, int panel) {
    GlyphPicture out = coverage;
    for (int& v : out.values) v = std::abs(drawn[static_cast<size_t>(std::clamp(v, 0, 256))] - panel);
    return out;
}

const std::string kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int sizeOf(const GuiFontSlot& s, float fontScale) {
    return std::max(1, static_cast<int>(s.scaled ? fontScale * s.size : s.size));
}

// The sizes a slot takes at every position of the text-size slider in a window.
std::vector<int> slotSizesIn(const GuiFontSlot& s, int width, int height) {
    std::vector<int> sizes;
    for (int position = 0; position <= 100; ++position) {
        const int size = sizeOf(s, View::fontScaleFor(width, height, position * 0.01));
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
    }
    return sizes;
}

// The letters of a loaded slot as the view draws them from (the glyphs' coverage).
std::map<char, GlyphPicture> loadedPictures(const GuiFont& font) {
    std::map<char, GlyphPicture> out;
    for (char c : kGlyphLetters) {
        const GuiGlyph* g = font.glyph(static_cast<unsigned char>(c));
        if (!g) continue;
        GlyphPicture& p = out[c];
        p.left = g->left;
        p.top = -g->top;
        p.width = g->width;
        p.rows = g->rows;
        p.values.assign(g->coverage.begin(), g->coverage.end());
    }
    return out;
}

// The windows the game offers: the tests' window, one of odd sides and the usual screens.
constexpr struct {
    int width, height;
} kOfferedWindows[] = {{1280, 720}, {1279, 719}, {1024, 768}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}};

// The text sizes (slider position x 0.01) at which the slots, together, take sizes in a window
// that no smaller position gave them.
std::vector<double> textSizesGivingNewSlotSizes(int width, int height) {
    std::vector<std::vector<int>> sizesSeen;
    std::vector<double> textSizes;
    for (int position = 0; position <= 100; ++position) {
        const double textSize = position * 0.01;
        std::vector<int> sizes;
        for (const GuiFontSlot& s : kGuiFontSlots)
            sizes.push_back(sizeOf(s, View::fontScaleFor(width, height, textSize)));
        if (std::find(sizesSeen.begin(), sizesSeen.end(), sizes) != sizesSeen.end()) continue;
        sizesSeen.push_back(sizes);
        textSizes.push_back(textSize);
    }
    return textSizes;
}

// The windows the glyphs are drawn in through the real view: the play tests' window, and one
// whose sides are odd (a borderless window over a work area of odd size), whose middle then
// lies between two pixels.
constexpr struct {
    int width, height;
} kDrawnWindows[] = {{1280, 720}, {1279, 719}};

// The sizes a slot takes at every slider position in every window the game offers, once each.
std::vector<int> offeredSlotSizes(const GuiFontSlot& s) {
    std::vector<int> sizes;
    for (const auto& w : kOfferedWindows)
        for (int size : slotSizesIn(s, w.width, w.height))
            if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
    return sizes;
}

// The characters a line of running text is made of, whose ink two wrapped lines keep a clear
// row between: the tails of "g", "j", "p", "q", "y" and the brackets over the capitals, the
// ascenders of "b", "d", "l" and the dots of "i" and "j" of the line below.
const std::string kLineLetters = kGlyphLetters + "()";

// The rows a slot's characters put ink on (any coverage), from the baseline (y down): the
// highest and the lowest, and the characters that reach them.
struct InkRows {
    int top = 0, bottom = -1;
    char highest = 0, lowest = 0;
};
InkRows inkRowsOf(const GuiFont& font, const std::string& characters) {
    InkRows ink;
    bool any = false;
    for (char c : characters) {
        const GuiGlyph* g = font.glyph(static_cast<unsigned char>(c));
        if (!g) continue;
        for (int row = 0; row < g->rows; ++row) {
            bool inked = false;
            for (int x = 0; x < g->width; ++x) inked = inked || g->coverage[static_cast<size_t>(row) * g->width + x] > 0;
            if (!inked) continue;
            const int y = row - g->top;
            if (!any || y < ink.top) {
                ink.top = y;
                ink.highest = c;
            }
            if (!any || y > ink.bottom) {
                ink.bottom = y;
                ink.lowest = c;
            }
            any = true;
        }
    }
    return ink;
}

// The glyphs the slots load at every size the text-size slider gives in the windows the game
// offers, the tests' window and one of odd sides: no two letters alike, the dots of "i" and
// "j" apart from their stems (so "i", "j" and "l" read apart), the middle strokes of "M"
// and "N" as bright as strokes between their stems (so they read apart from "H"), and every
// horizontal stroke of a capital, drawn over the world and over the launcher, at least half as
// far from the ground as its stem (a faint bar makes "T" read as "I", "F" as "l") at every size.
TEST(GlyphPixels, EverySlotKeepsItsLettersApartAtEveryTextSize) {
    FontLibrary library;
    FreeTypeGlyphs freeType;
    std::vector<std::array<int, 257>> drawnOver;
    for (const TextGround& ground : kTextGrounds) drawnOver.push_back(drawnOverGround(ground));
    for (const GuiFontSlot& s : kGuiFontSlots) {
        const std::vector<int> sizes = offeredSlotSizes(s);
        const std::string path = getModConfig().getExePath(s.file);
        for (int size : sizes) {
            SCOPED_TRACE("slot " + std::to_string(s.slot) + " (" + s.file + ") at " + std::to_string(size) + " px");
            GuiFont font;
            ASSERT_TRUE(font.load(library, size, s.slot, path, size, s.embolden, s.hinting)) << path;
            const std::map<char, GlyphPicture> pictures = loadedPictures(font);
            ASSERT_EQ(pictures.size(), kGlyphLetters.size()) << path;
            EXPECT_TRUE(dotStandsApart(pictures.at('i'), kDotInk, kClearRow)) << "i";
            EXPECT_TRUE(dotStandsApart(pictures.at('j'), kDotInk, kClearRow)) << "j";
            EXPECT_EQ(fadedMiddleStrokes(pictures, kClearRow, coverageAsIs), "");
            EXPECT_EQ(sameLooking(pictures, 0), "");
            const std::map<char, GlyphPicture> outlines =
                freeType.render(path, size, font.emboldening, s.hinting, kCapitals);
            ASSERT_EQ(outlines.size(), kCapitals.size()) << path;
            for (size_t g = 0; g < drawnOver.size(); ++g) {
                std::string faint;
                for (char c : kCapitals) {
                    GlyphPicture standing =
                        standingOver(pictures.at(c), drawnOver[g], static_cast<int>(kTextGrounds[g].panel & 0xFF));
                    standing.strokes = outlines.at(c).strokes;
                    faint += faintStrokes(c, standing);
                }
                EXPECT_EQ(faint, "") << "over " << kTextGrounds[g].name;
            }
            // Every character's advance is the face's own at the size, a pixel (and a 64th)
            // wider where the slot is emboldened: what the loader does to the outlines (the
            // emboldening, the thin strokes set onto rows) moves no advance, so no text's width.
            const std::vector<long> faceAdvances = freeType.advances(path, size, s.hinting);
            ASSERT_EQ(faceAdvances.size(), static_cast<size_t>(GuiFont::kGlyphCount)) << path;
            std::string moved;
            for (int c = 0; c < GuiFont::kGlyphCount; ++c) {
                const GuiGlyph* g = font.glyph(static_cast<unsigned char>(c));
                const long wanted = faceAdvances[static_cast<size_t>(c)] < 0
                                        ? -1
                                        : faceAdvances[static_cast<size_t>(c)] + (s.embolden ? 65536 + 1024 : 0);
                if ((g ? g->advance : -1) != wanted)
                    moved += std::to_string(c) + ": " + std::to_string(g ? g->advance : -1) + " for " +
                             std::to_string(wanted) + "; ";
            }
            EXPECT_EQ(moved, "") << "advances (16.16) other than the face's";
        }
        // At the slider's middle, the normal text size, the emboldened slots keep the full
        // emboldening, the look they have always had there.
        for (const auto& w : kOfferedWindows) {
            const int size = sizeOf(s, View::fontScaleFor(w.width, w.height, 0.5));
            GuiFont font;
            ASSERT_TRUE(font.load(library, size, s.slot, path, size, s.embolden, s.hinting)) << path;
            EXPECT_TRUE(font.emboldening == (s.embolden ? GuiEmboldening::Full : GuiEmboldening::None))
                << "slot " << s.slot << " at " << size << " px in " << w.width << " x " << w.height;
        }
    }
}

// Wrapped lines one line height apart at every size the slider gives in the windows the game
// offers: between the lowest ink of a line (the tail of a "g" or a "y") and the highest of the
// next (a capital, the ascender of an "l", the dot of an "i") at least one row stays clear, so
// the lines never touch.
TEST(GlyphPixels, EverySlotKeepsAClearRowBetweenWrappedLinesAtEveryTextSize) {
    FontLibrary library;
    for (const GuiFontSlot& s : kGuiFontSlots) {
        const std::vector<int> sizes = offeredSlotSizes(s);
        const std::string path = getModConfig().getExePath(s.file);
        for (int size : sizes) {
            GuiFont font;
            ASSERT_TRUE(font.load(library, size, s.slot, path, size, s.embolden, s.hinting)) << path;
            const InkRows ink = inkRowsOf(font, kLineLetters);
            const int clearRows = font.lineHeight - (ink.bottom - ink.top + 1);
            EXPECT_GE(clearRows, 1) << "slot " << s.slot << " (" << s.file << ") at " << size << " px: the line height "
                                    << font.lineHeight << " leaves " << clearRows << " clear rows between '"
                                    << ink.lowest << "' (down to row " << ink.bottom << " under the baseline) and '"
                                    << ink.highest << "' of the next line (from row " << -ink.top << " above it)";
        }
    }
}

// The bright coverage table of the text drawer (a white text takes it), then white over
// black blended by the coverage as alpha.
int drawnOverBlackOf(int coverage) {
    const double f = coverage / 256.0;
    const int bright = static_cast<int>((std::sqrt(f) + f) * 0.5 * 255);
    return bright * bright / 255;
}
// The same, looked up for every coverage a bitmap holds (the pixel comparisons below ask
// for it some millions of times).
int drawnOverBlack(int coverage) {
    static const std::array<int, 257> table = [] {
        std::array<int, 257> values{};
        for (int c = 0; c <= 256; ++c) values[static_cast<size_t>(c)] = drawnOverBlackOf(c);
        return values;
    }();
    return coverage >= 0 && coverage <= 256 ? table[static_cast<size_t>(coverage)] : drawnOverBlackOf(coverage);
}

TEST(GlyphPixels, EveryLetterOfEverySlotIsDrawnAsFreeTypeRendersIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::KeepWindowOptions keep;
    const double savedTextSize = getOptions().fontScale;
    FreeTypeGlyphs freeType;
    for (const auto& window : kDrawnWindows) {
        testsupport::RealViewOfSize real(window.width, window.height);
        View& view = real.view;
        ASSERT_TRUE(view.ready);
        ASSERT_EQ(view.width(), window.width);
        ASSERT_EQ(view.height(), window.height);
        const int cell = 64, perRow = window.width / cell - 1;

        // Every slider position that gives the slots sizes no position before it gave.
        for (const double textSize : textSizesGivingNewSlotSizes(window.width, window.height)) {
            getOptions().fontScale = textSize;
            view.loadFonts();
            for (const GuiFontSlot& s : kGuiFontSlots) {
                const int size = sizeOf(s, view.getFontScale());
                SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height) + ", text size " +
                             std::to_string(textSize) + ", slot " + std::to_string(s.slot) + " (" + s.file + ") at " +
                             std::to_string(size) + " px");
                const GuiFont& font = view.fontForTests(s.slot);
                ASSERT_TRUE(font.isLoaded());
                EXPECT_EQ(font.pixelSize, size);
                const std::map<char, GlyphPicture> expected =
                    freeType.render(getModConfig().getExePath(s.file), size, font.emboldening, s.hinting);
                ASSERT_EQ(expected.size(), kGlyphLetters.size());

                // Each character alone in its cell: the pen at the cell's left, the line's top a
                // third down it.
                view.drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0xFF000000u, 0xFF000000u);
                for (size_t i = 0; i < kGlyphLetters.size(); ++i) {
                    const int px = cell / 2 + static_cast<int>(i % perRow) * cell;
                    const int py = cell / 3 + static_cast<int>(i / perRow) * cell * 2;
                    view.drawText((px + 0.25f) / static_cast<float>(window.width),
                                  (py + 0.25f) / static_cast<float>(window.height), std::string(1, kGlyphLetters[i]),
                                  s.slot, false, false, 0xFFFFFFFFu, 0);
                }
                view.drawSceneFrame(0.016f);
                std::vector<uint32_t> argb;
                int w = 0, h = 0;
                ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
                ASSERT_EQ(w, window.width);
                ASSERT_EQ(h, window.height);
                auto shown = [&](int x, int y) {
                    if (x < 0 || y < 0 || x >= w || y >= h) return -1;
                    return static_cast<int>(argb[static_cast<size_t>(y) * w + x] & 0xFF);
                };

                // Each glyph's cell, its bitmap's place from the pen moved by (dx, dy): the shape
                // drawn there and how many of its pixels differ from FreeType's coverage (nothing
                // drawn around the bitmap).
                const int margin = 6;
                auto compare = [&](size_t i, int dx, int dy, GlyphPicture* got, std::string* first) {
                    const char c = kGlyphLetters[i];
                    const GlyphPicture& want = expected.at(c);
                    const int penX = cell / 2 + static_cast<int>(i % perRow) * cell + dx;
                    const int baseY = cell / 3 + static_cast<int>(i / perRow) * cell * 2 + font.ascender + dy;
                    GlyphPicture cellPicture;
                    cellPicture.left = want.left - margin;
                    cellPicture.top = want.top - margin;
                    cellPicture.width = want.width + 2 * margin;
                    cellPicture.rows = want.rows + 2 * margin;
                    int wrong = 0;
                    for (int y = 0; y < cellPicture.rows; ++y)
                        for (int x = 0; x < cellPicture.width; ++x) {
                            const int bx = x - margin, by = y - margin;
                            const bool inside = bx >= 0 && by >= 0 && bx < want.width && by < want.rows;
                            const int wanted = inside ? drawnOverBlack(want.at(bx, by)) : 0;
                            const int value = shown(penX + cellPicture.left + x, baseY + cellPicture.top + y);
                            if (got) cellPicture.values.push_back(value);
                            if (std::abs(value - wanted) > 3 && wrong++ == 0 && first)
                                *first = "at (" + std::to_string(bx) + ", " + std::to_string(by) + ") of the bitmap: " +
                                         std::to_string(value) + " for " + std::to_string(wanted);
                        }
                    if (got) *got = std::move(cellPicture);
                    return wrong;
                };
                // The whole text lies where its pen says, give or take the one pixel the quad's
                // corners are set off by: one offset for every character of the slot.
                int bestDx = 0, bestDy = 0, bestWrong = -1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int wrong = 0;
                        for (size_t i = 0; i < kGlyphLetters.size(); ++i) wrong += compare(i, dx, dy, nullptr, nullptr);
                        if (bestWrong < 0 || wrong < bestWrong) {
                            bestWrong = wrong;
                            bestDx = dx;
                            bestDy = dy;
                        }
                    }
                std::map<char, GlyphPicture> drawn;
                for (size_t i = 0; i < kGlyphLetters.size(); ++i) {
                    const char c = kGlyphLetters[i];
                    std::string first;
                    const int wrong = compare(i, bestDx, bestDy, &drawn[c], &first);
                    EXPECT_EQ(wrong, 0) << "'" << c << "' differs from FreeType's rendering in " << wrong
                                        << " pixels, first " << first << " (the text moved by " << bestDx << ", "
                                        << bestDy << ")";
                }
                EXPECT_TRUE(dotStandsApart(drawn.at('i'), drawnOverBlack(kDotInk), drawnOverBlack(kClearRow))) << "i";
                EXPECT_TRUE(dotStandsApart(drawn.at('j'), drawnOverBlack(kDotInk), drawnOverBlack(kClearRow))) << "j";
                EXPECT_EQ(fadedMiddleStrokes(drawn, kClearRow, drawnOverBlack), "");
                EXPECT_EQ(sameLooking(drawn, 8), "");
            }
        }
    }
    getOptions().fontScale = savedTextSize;
}

// Every capital of every slot drawn as the menus over the world draw their rows: its black
// shadow first, then the letter in a light colour, over a mid-tone panel such as the ground
// shows, at the smallest, the normal and the largest text size: the letter is drawn from
// FreeType's rendering through the bright coverage table, as a light text alone is, so its
// thin strokes stay as bright as that table makes them. A text's texture once served the
// light letter with the shadow's plain coverage, and at the smallest size the top bars of
// "T", "F" and "E" ("TAB", "Toggle", "F12" in the key bindings) faded into the ground. The
// capitals are drawn over the launcher's grey too, and over both grounds every horizontal
// stroke stands at least half as far from the ground as the letter's stem: at the smallest
// size the thin face, emboldened across only, drew those bars a third of a pixel high, 10 to
// 50 grey levels over the world beside stems of 190 ("Tobin" read as "Iobin", "Show
// Tallowfen Mods" as "Show Iallowlen Mods").
TEST(GlyphPixels, EveryCapitalDrawnOverItsShadowKeepsItsStrokesOverTheWorld) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::KeepWindowOptions keep;
    const double savedTextSize = getOptions().fontScale;
    std::vector<std::array<int, 257>> drawnOver;
    for (const TextGround& ground : kTextGrounds) drawnOver.push_back(drawnOverGround(ground));
    FreeTypeGlyphs freeType;
    testsupport::RealViewOfSize real(1280, 720);
    View& view = real.view;
    ASSERT_TRUE(view.ready);
    const int cell = 64, perRow = 1280 / cell - 1, band = 240;
    // Each capital's shadow in the top band of the window, the letter itself over each ground
    // in a band below (the world's, then the launcher's); the same text, font and span, so one
    // texture could serve them all.
    auto place = [&](size_t i, size_t which) {
        const int px = cell / 2 + static_cast<int>(i % perRow) * cell;
        const int py = cell / 3 + static_cast<int>(i / perRow) * cell * 3 / 2 + static_cast<int>(which) * band;
        return std::pair{px, py};
    };
    for (const double textSize : {0.0, 0.5, 1.0}) {
        getOptions().fontScale = textSize;
        view.loadFonts();
        for (const GuiFontSlot& s : kGuiFontSlots) {
            const GuiFont& font = view.fontForTests(s.slot);
            ASSERT_TRUE(font.isLoaded());
            SCOPED_TRACE("text size " + std::to_string(textSize) + ", slot " + std::to_string(s.slot) + " (" + s.file +
                         ") at " + std::to_string(font.pixelSize) + " px");
            const std::map<char, GlyphPicture> all = freeType.render(getModConfig().getExePath(s.file), font.pixelSize,
                                                                     font.emboldening, s.hinting, kCapitals);
            ASSERT_EQ(all.size(), kCapitals.size());
            view.drawRect(0.0f, 0.0f, 1.0f, 1.0f, kTextGrounds[0].panel, kTextGrounds[0].panel);
            for (size_t g = 1; g < std::size(kTextGrounds); ++g)
                view.drawRect(0.0f, (g + 1.0f) * band / 720.0f, 1.0f, 1.0f, kTextGrounds[g].panel,
                              kTextGrounds[g].panel);
            for (size_t b = 0; b <= std::size(kTextGrounds); ++b)
                for (size_t i = 0; i < kCapitals.size(); ++i) {
                    const auto [px, py] = place(i, b);
                    view.drawText((px + 0.25f) / 1280.0f, (py + 0.25f) / 720.0f, std::string(1, kCapitals[i]), s.slot,
                                  false, false, b == 0 ? 0xFF000000u : kTextGrounds[b - 1].ink, 0);
                }
            view.drawSceneFrame(0.016f);
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
            ASSERT_EQ(w, 1280);
            ASSERT_EQ(h, 720);
            auto shown = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= w || y >= h) return -1;
                return static_cast<int>(argb[static_cast<size_t>(y) * w + x] & 0xFF);
            };
            std::string differing, faint;
            for (size_t i = 0; i < kCapitals.size(); ++i) {
                const GlyphPicture& want = all.at(kCapitals[i]);
                // The letter over the world lies where its pen says, give or take the pixel the
                // quad's corners may be set off by; over the launcher it lies the same.
                auto compare = [&](size_t g, int dx, int dy, GlyphPicture* standing, std::string* first) {
                    const auto [px, py] = place(i, g + 1);
                    const int grey = static_cast<int>(kTextGrounds[g].panel & 0xFF);
                    int wrong = 0;
                    for (int y = 0; y < want.rows; ++y)
                        for (int x = 0; x < want.width; ++x) {
                            const int value = shown(px + dx + want.left + x, py + dy + font.ascender + want.top + y);
                            const int wanted = drawnOver[g][static_cast<size_t>(want.at(x, y))];
                            if (standing) standing->values[static_cast<size_t>(y) * want.width + x] =
                                              value < 0 ? 0 : std::abs(value - grey);
                            if (value >= 0 && std::abs(value - wanted) > 4 && wrong++ == 0 && first)
                                *first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                                         std::to_string(value) + " for " + std::to_string(wanted) + " (coverage " +
                                         std::to_string(want.at(x, y)) + ")";
                        }
                    return wrong;
                };
                int best = -1, bestDx = 0, bestDy = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int wrong = compare(0, dx, dy, nullptr, nullptr);
                        if (best < 0 || wrong < best) {
                            best = wrong;
                            bestDx = dx;
                            bestDy = dy;
                        }
                    }
                // How far each pixel of the letter stands from its ground, and its strokes
                // against its stem over each ground.
                for (size_t g = 0; g < std::size(kTextGrounds); ++g) {
                    GlyphPicture standing = want;
                    std::string first;
                    if (compare(g, bestDx, bestDy, &standing, &first) > 0)
                        differing += std::string(1, kCapitals[i]) + " over " + kTextGrounds[g].name + " " + first +
                                     "; ";
                    const std::string letterFaint = faintStrokes(kCapitals[i], standing);
                    if (!letterFaint.empty()) faint += std::string("over ") + kTextGrounds[g].name + ": " + letterFaint;
                }
            }
            EXPECT_EQ(differing, "") << "letters drawn otherwise than FreeType's rendering through the bright table";
            EXPECT_EQ(faint, "") << "horizontal strokes standing less than half as far from the ground as the stem";
        }
    }
    getOptions().fontScale = savedTextSize;
}

// A wrapped text of every slot drawn through the real view at every text size the slider gives
// in the play tests' window and in one of odd sides, as a tooltip draws its text into its box:
// between two lines' baselines (each line holding the tails of "g", "j", "p", "q", "y" and the
// capitals, ascenders and dots the next line reaches up with) at least one row of the text's
// width stays black.
TEST(GlyphPixels, WrappedLinesAreDrawnWithAClearRowBetweenThem) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::KeepWindowOptions keep;
    const double savedTextSize = getOptions().fontScale;
    const std::string line = "bdfhkltgjpqyQJT()ij0";
    const int lines = 3;
    std::string text;
    for (int i = 0; i < lines; ++i) text += (i ? "\n" : "") + line;
    for (const auto& window : kDrawnWindows) {
        testsupport::RealViewOfSize real(window.width, window.height);
        View& view = real.view;
        ASSERT_TRUE(view.ready);
        ASSERT_EQ(view.width(), window.width);
        ASSERT_EQ(view.height(), window.height);
        for (const double textSize : textSizesGivingNewSlotSizes(window.width, window.height)) {
            getOptions().fontScale = textSize;
            view.loadFonts();
            for (const GuiFontSlot& s : kGuiFontSlots) {
                const GuiFont& font = view.fontForTests(s.slot);
                ASSERT_TRUE(font.isLoaded());
                SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height) + ", text size " +
                             std::to_string(textSize) + ", slot " + std::to_string(s.slot) + " (" + s.file + ") at " +
                             std::to_string(font.pixelSize) + " px, line height " + std::to_string(font.lineHeight));
                const int left = 40, top = 60;
                const int textWidth = static_cast<int>(view.getTextWidth(line, s.slot) * window.width);
                ASSERT_LT(left + textWidth + 8, window.width);
                const float x1 = (left + 0.25f) / window.width, y1 = (top + 0.25f) / window.height;
                const float x2 = x1 + (textWidth + 4.0f) / window.width;
                const float y2 = y1 + view.getTextHeight(text, s.slot, x2 - x1) + 8.0f / window.height;
                ASSERT_NEAR(view.getTextHeight(text, s.slot, x2 - x1) * window.height,
                            static_cast<float>(lines * font.lineHeight), 0.01f)
                    << "the text wraps into its " << lines << " lines";
                view.drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0xFF000000u, 0xFF000000u);
                view.drawTextBox(x1, y1, x2, y2, text, s.slot, 0xFFFFFFFFu);
                view.drawSceneFrame(0.016f);
                std::vector<uint32_t> argb;
                int w = 0, h = 0;
                ASSERT_TRUE(view.device->readPresentedFrame(argb, w, h));
                ASSERT_EQ(w, window.width);
                ASSERT_EQ(h, window.height);
                auto rowBlack = [&](int y) {
                    for (int x = std::max(0, left - 8); x < std::min(w, left + textWidth + 16); ++x)
                        if ((argb[static_cast<size_t>(y) * w + x] & 0xFFFFFFu) != 0) return false;
                    return true;
                };
                // From the row over a line's baseline (ink of every letter) to the one over the
                // next line's baseline, the quad's pixel of offset either way allowed.
                for (int next = 1; next < lines; ++next) {
                    const int from = top + (next - 1) * font.lineHeight + font.ascender - 1;
                    const int to = top + next * font.lineHeight + font.ascender - 1;
                    int blank = 0;
                    for (int y = from; y <= to; ++y) blank += rowBlack(y) ? 1 : 0;
                    EXPECT_GE(blank, 1) << "no black row between line " << next << " and line " << next + 1
                                        << " (rows " << from << " to " << to << ")";
                }
            }
        }
    }
    getOptions().fontScale = savedTextSize;
}

} // namespace
