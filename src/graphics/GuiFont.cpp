#include "graphics/GuiFont.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include "engine/GameLog.h"

FontLibrary::FontLibrary() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) library_ = library;
}

FontLibrary::~FontLibrary() {
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

GuiFont::~GuiFont() { unload(0); }

namespace {

constexpr FT_Pos kPixel = 64;  // 26.6 fixed point

FT_Pos pixelsUp(FT_Pos at) { return (at + kPixel - 1) / kPixel; }

// The dot of a dotted letter's outline: its contour that stands highest (whose lowest point
// is highest), that contour's bottom and the top of the others.
struct DotOverStem {
    int contour = -1;
    FT_Pos dotBottom = 0, stemTop = 0;
};
DotOverStem dotOverStem(const FT_Outline& outline) {
    DotOverStem found;
    if (outline.n_contours < 2) return found;
    std::vector<FT_Pos> bottom(static_cast<size_t>(outline.n_contours)), top(bottom.size());
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (first > last || last >= outline.n_points) return found;
        bottom[c] = top[c] = outline.points[first].y;
        for (int p = first; p <= last; ++p) {
            bottom[c] = std::min(bottom[c], outline.points[p].y);
            top[c] = std::max(top[c], outline.points[p].y);
        }
        first = last + 1;
    }
    found.contour = 0;
    for (int c = 1; c < outline.n_contours; ++c)
        if (bottom[c] > bottom[found.contour]) found.contour = c;
    found.dotBottom = bottom[found.contour];
    found.stemTop = -(kPixel << 16);
    for (int c = 0; c < outline.n_contours; ++c)
        if (c != found.contour) found.stemTop = std::max(found.stemTop, top[c]);
    return found;
}

// The lowest whole row the stem reaches no more than a quarter into: the row to keep clear
// under the dot.
FT_Pos clearRowOver(FT_Pos stemTop) { return pixelsUp(std::max<FT_Pos>(0, stemTop - kPixel / 4)); }

// Whether a row stays clear between the dot and the stem: the stem and the dot together reach
// no more than a quarter into it (it draws at most a quarter bright).
bool rowClearUnderDot(const DotOverStem& d) {
    if (d.contour < 0) return true;
    const FT_Pos row = clearRowOver(d.stemTop);
    const FT_Pos stemInto = std::max<FT_Pos>(0, d.stemTop - row * kPixel);
    const FT_Pos dotInto = std::max<FT_Pos>(0, (row + 1) * kPixel - d.dotBottom);
    return stemInto + dotInto <= kPixel / 4;
}

// A pixel of emboldening across and none in height. FreeType's emboldening moves every corner
// of the outline along the bisector of its two edges, each axis by its own strength; asked for
// no height, a corner keeps only the across part of its move. The stems, whose corners move
// straight across, grow by the pixel, but the corners where a slanted stroke meets a stem or
// another at a sharp angle (the middle strokes of "M", "N", "W") move mostly in height, so
// those strokes keep their thin line and fade beside the stems ("M" reads as "H", "N" as
// "ll"). Here the outline is stretched kStretch times in height, where every stroke but the
// flat ones stands nearly upright, emboldened by a pixel both ways and brought back: every
// stroke, upright or slanted, grows by a pixel across, as the stems do, and the top edges rise
// by 1/kStretch of a pixel, which the way back drops, so the rows of the letters' tops and
// bottoms stay as they were.
void emboldenAcross(FT_Outline& outline) {
    constexpr FT_Pos kStretch = 128;
    for (int p = 0; p < outline.n_points; ++p) outline.points[p].y *= kStretch;
    FT_Outline_Embolden(&outline, kPixel);
    for (int p = 0; p < outline.n_points; ++p) {
        const FT_Pos y = outline.points[p].y;
        outline.points[p].y = y >= 0 ? y / kStretch : -((-y + kStretch - 1) / kStretch);
    }
}

FT_Int32 loadFlags(bool hinting) { return hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_AUTOHINT; }

// How many rows the ink of a line of running text spans, from the top of its tallest letter
// (or digit, or round bracket) to the end of its deepest tail; 0 when none has ink.
int lineInkRows(const std::array<GuiGlyph, GuiFont::kGlyphCount>& glyphs) {
    int top = 0, bottom = 0;
    bool any = false;
    for (int code = 0; code < GuiFont::kGlyphCount; ++code) {
        const bool runningText = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
                                 (code >= '0' && code <= '9') || code == '(' || code == ')';
        const GuiGlyph& g = glyphs[static_cast<size_t>(code)];
        if (!runningText || !g.loaded) continue;
        for (int row = 0; row < g.rows; ++row) {
            const uint8_t* line = g.coverage.data() + static_cast<size_t>(row) * g.width;
            if (std::none_of(line, line + g.width, [](uint8_t v) { return v > 0; })) continue;
            const int y = row - g.top;  // from the baseline, down
            top = any ? std::min(top, y) : y;
            bottom = any ? std::max(bottom, y) : y;
            any = true;
        }
    }
    return any ? bottom - top + 1 : 0;
}

} // namespace

void GuiFont::emboldenOutline(void* outlineHandle, GuiEmboldening how, unsigned char code) {
    auto* outline = static_cast<FT_Outline*>(outlineHandle);
    if (how == GuiEmboldening::None || !outline) return;
    if (how == GuiEmboldening::Full) {
        FT_Outline_Embolden(outline, kPixel);
        return;
    }
    emboldenAcross(*outline);
    if (code != 'i' && code != 'j') return;
    // The dot onto a whole row (its nearest, or the one over the clear row when that is
    // higher), so it draws as one bright row and not two dim ones.
    const DotOverStem d = dotOverStem(*outline);
    if (d.contour < 0 || d.dotBottom <= d.stemTop) return;
    const FT_Pos overClearRow = (clearRowOver(d.stemTop) + 1) * kPixel;
    const FT_Pos wanted = std::max(overClearRow, (d.dotBottom + kPixel / 2) / kPixel * kPixel);
    const FT_Pos shift = wanted - d.dotBottom;
    if (shift == 0 || shift > kPixel || shift < -kPixel / 2) return;
    const int first = d.contour == 0 ? 0 : outline->contours[d.contour - 1] + 1;
    for (int p = first; p <= outline->contours[d.contour]; ++p) outline->points[p].y += shift;
}

GuiEmboldening GuiFont::emboldeningAt(void* faceHandle, bool hinting) {
    auto* face = static_cast<FT_Face>(faceHandle);
    for (const char code : {'i', 'j'}) {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(code)), loadFlags(hinting)) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        FT_Outline_Embolden(&face->glyph->outline, kPixel);
        if (!rowClearUnderDot(dotOverStem(face->glyph->outline))) return GuiEmboldening::AcrossOnly;
    }
    return GuiEmboldening::Full;
}

bool GuiFont::load(FontLibrary& library, int size, int slot, const std::string& path, int charWidth, bool embolden,
                   bool hinting) {
    (void)slot;
    unload(slot);
    FT_Face face = nullptr;
    if (!library.handle() || FT_New_Face(static_cast<FT_Library>(library.handle()), path.c_str(), 0, &face) != 0) {
        getGameLog().writeText("Error loading font ").writeText(path).writeText("\n");
        return false;
    }
    // Sizes are points at 72 dpi, so one point is one pixel (26.6 fixed point).
    if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(charWidth) * 64, static_cast<FT_F26Dot6>(size) * 64, 72, 72) !=
        0) {
        FT_Done_Face(face);
        getGameLog().writeText("Error loading font ").writeText(path).writeText("\n");
        return false;
    }
    face_ = face;
    pixelSize = size;
    emboldening = embolden ? emboldeningAt(face, hinting) : GuiEmboldening::None;
    for (int code = 0; code < kGlyphCount; ++code) {
        GuiGlyph& g = glyphs[code];
        g = GuiGlyph{};
        g.index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (FT_Load_Glyph(face, g.index, loadFlags(hinting)) != 0) continue;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            emboldenOutline(&face->glyph->outline, emboldening, static_cast<unsigned char>(code));
        FT_Glyph copy = nullptr;
        if (FT_Get_Glyph(face->glyph, &copy) != 0) continue;
        if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
            FT_Done_Glyph(copy);
            continue;
        }
        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(copy);
        const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
        g.advance = static_cast<int32_t>(copy->advance.x) + (embolden ? 66560 : 0);
        g.left = bitmapGlyph->left;
        g.top = bitmapGlyph->top;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer) {
            g.width = static_cast<int>(bitmap.width);
            g.rows = static_cast<int>(bitmap.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
            for (int row = 0; row < g.rows; ++row) {
                const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                std::memcpy(g.coverage.data() + static_cast<size_t>(row) * g.width, source, g.width);
            }
        }
        g.loaded = true;
        FT_Done_Glyph(copy);
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    ascenderToDescender = static_cast<int>((metrics.ascender - metrics.descender) / 64);
    ascender = static_cast<int>(metrics.ascender / 64);
    lineHeight = static_cast<int>(metrics.height / 64);
    // Wrapped lines lie one line height apart. At some sizes the face's line height leaves no
    // clear row between the tails of one line ("g", "y") and the ascenders, capitals and dots of
    // the next (the hinting's rounding, or the row the emboldening adds above and below, is
    // not in the face's metrics): there it grows by the rows missing.
    const int inkRows = lineInkRows(glyphs);
    if (lineHeight > 0 && inkRows > 0) lineHeight = std::max(lineHeight, inkRows + 1);
    if (lineHeight <= 0) {
        // A face without usable metrics cannot lay out lines.
        unload(slot);
        getGameLog().writeText("Error loading font ").writeText(path).writeText("\n");
        return false;
    }
    return true;
}

void GuiFont::unload(int slot) {
    (void)slot;
    if (!face_ && lineHeight == 0) return;
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    face_ = nullptr;
    for (GuiGlyph& g : glyphs) g = GuiGlyph{};
    lineHeight = ascender = ascenderToDescender = 0;
    emboldening = GuiEmboldening::None;
}
