#include "graphics/GuiFont.h"

#include <algorithm>
#include <cstring>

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
    for (int code = 0; code < kGlyphCount; ++code) {
        GuiGlyph& g = glyphs[code];
        g = GuiGlyph{};
        g.index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (FT_Load_Glyph(face, g.index, hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_AUTOHINT) != 0) continue;
        if (embolden && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&face->glyph->outline, 64);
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
}
