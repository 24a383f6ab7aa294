#include "graphics/GuiFont.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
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

// A straight flat edge of an outline: its two on-curve points, its height and span across,
// and whether the ink lies under it (a stroke's top) or over it (a stroke's bottom).
struct FlatEdge {
    int from = 0, to = 0;
    FT_Pos y = 0, left = 0, right = 0;
    bool top = false;
};

std::vector<FlatEdge> flatEdges(FT_Outline& outline) {
    constexpr FT_Pos kFlat = 2;  // the emboldening's rounding may tilt a flat edge this much
    std::vector<FlatEdge> edges;
    // TrueType outlines run clockwise round their ink: going along, the ink lies on the right.
    const bool inkOnRight = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (first > last || last >= outline.n_points) return {};
        for (int p = first; p <= last; ++p) {
            const int q = p == last ? first : p + 1;
            if (FT_CURVE_TAG(outline.tags[p]) != FT_CURVE_TAG_ON || FT_CURVE_TAG(outline.tags[q]) != FT_CURVE_TAG_ON)
                continue;
            const FT_Vector a = outline.points[p], b = outline.points[q];
            if (std::abs(a.y - b.y) > kFlat || std::abs(a.x - b.x) < kPixel / 8) continue;
            edges.push_back({p, q, (a.y + b.y) / 2, std::min(a.x, b.x), std::max(a.x, b.x), (b.x > a.x) == inkOnRight});
        }
        first = last + 1;
    }
    return edges;
}

// The horizontal strokes among the edges: a top edge over a bottom edge, reaching across
// together for half a pixel or more and further than the stroke is high, with no edge
// between them there. A stem's top and foot are no stroke (higher than wide), nor the top
// of "E" over its middle bar's foot (the top bar's foot lies between).
struct FlatStroke {
    size_t top = 0, bottom = 0;
    FT_Pos left = 0, right = 0;
};
std::vector<FlatStroke> flatStrokes(const std::vector<FlatEdge>& edges) {
    std::vector<FlatStroke> strokes;
    for (size_t t = 0; t < edges.size(); ++t) {
        if (!edges[t].top) continue;
        for (size_t b = 0; b < edges.size(); ++b) {
            const FlatEdge &top = edges[t], &bottom = edges[b];
            if (bottom.top || bottom.y >= top.y) continue;
            const FT_Pos left = std::max(top.left, bottom.left), right = std::min(top.right, bottom.right);
            if (right - left < kPixel / 2 || right - left <= top.y - bottom.y) continue;
            const bool between = std::any_of(edges.begin(), edges.end(), [&](const FlatEdge& e) {
                return e.y > bottom.y && e.y < top.y && std::min(right, e.right) > std::max(left, e.left);
            });
            if (!between) strokes.push_back({t, b, left, right});
        }
    }
    return strokes;
}

// Every horizontal stroke thinner than a pixel onto the whole row that holds its middle: its
// foot down to the row's foot, its top to the row's top. The stroke then draws as one row as
// bright as a stem, where it drew as one or two faint ones; it moves by less than a pixel and
// stays in rows it was in. A glyph where two strokes want one edge on different rows stays
// as it was.
void setThinStrokesOnRows(FT_Outline& outline) {
    const std::vector<FlatEdge> edges = flatEdges(outline);
    std::vector<FT_Pos> wanted(edges.size());
    std::vector<bool> moves(edges.size(), false);
    for (const FlatStroke& s : flatStrokes(edges)) {
        const FT_Pos bottom = edges[s.bottom].y, top = edges[s.top].y;
        if (top - bottom >= kPixel) continue;
        const FT_Pos row = ((bottom + top) / 2) & ~(kPixel - 1);
        for (const auto& [edge, y] : {std::pair{s.bottom, row}, std::pair{s.top, row + kPixel}}) {
            if (moves[edge] && wanted[edge] != y) return;
            moves[edge] = true;
            wanted[edge] = y;
        }
    }
    for (size_t e = 0; e < edges.size(); ++e)
        if (moves[e]) outline.points[edges[e].from].y = outline.points[edges[e].to].y = wanted[e];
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
    if (code != 'i' && code != 'j') {
        setThinStrokesOnRows(*outline);
        return;
    }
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

std::vector<GuiStroke> GuiFont::horizontalStrokes(void* outlineHandle) {
    std::vector<GuiStroke> strokes;
    auto* outline = static_cast<FT_Outline*>(outlineHandle);
    if (!outline) return strokes;
    const std::vector<FlatEdge> edges = flatEdges(*outline);
    for (const FlatStroke& s : flatStrokes(edges))
        strokes.push_back({s.left, s.right, edges[s.bottom].y, edges[s.top].y});
    return strokes;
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
