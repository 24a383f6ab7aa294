#pragma once
// One font slot of the view: a TrueType face opened with FreeType, and the glyphs of
// character codes 0..127 (the only ones the GUI draws) rendered once into 8-bit coverage
// bitmaps. Measuring and the
// text renderer read only these copies, so nothing of FreeType leaves GuiFont.cpp.
// A slot whose file could not be opened stays unloaded (lineHeight 0): it measures 0 and
// draws nothing. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The FreeType library handle, one per view.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    void* handle() const { return library_; }

private:
    void* library_ = nullptr;
};

struct GuiGlyph {
    uint32_t index = 0;       // the face's glyph index
    bool loaded = false;      // rendered; otherwise the character measures and draws nothing
    int32_t advance = 0;      // 16.16 pixels
    int left = 0, top = 0;    // bitmap origin relative to the pen and the baseline (y up)
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;  // rows x width bytes
};

// The view's seven font slots in the order they are loaded: the file in the program folder,
// the size in pixels at font scale 1, whether the player's font scale sizes it, emboldening
// and hinting.
struct GuiFontSlot {
    int slot;
    const char* file;
    float size;
    bool scaled;
    bool embolden;
    bool hinting;
};
inline constexpr GuiFontSlot kGuiFontSlots[] = {
    {6, "ui/PetitaBold.ttf", 12, true, false, true},   {0, "ui/PetitaBold.ttf", 12, false, false, true},
    {1, "ui/BOOTERZZ.ttf", 30, false, true, false},    {2, "ui/PetitaMedium.ttf", 14, false, true, false},
    {4, "ui/BOOTERZZ.ttf", 35, true, true, false},     {5, "ui/BOOTERZZ.ttf", 30, true, true, false},
    {3, "ui/PetitaMedium.ttf", 14, true, true, false},
};

// How a slot's glyph outlines are emboldened: not at all; by a pixel both ways; or, at a size
// where that would fill the row under the dot of "i" or "j" (so "i" reads as "l"), by a pixel
// across only, with those dots set on a whole row of their own above a clear row (moved by
// less than a pixel). Growing nothing in height leaves the horizontal strokes as thin as the
// face draws them, a third of a pixel in the thin face, spread over the rows they cross, so
// the bars of "T", "F" and "E" faded into the ground beside their stems: there every such
// stroke thinner than a pixel is set onto the one whole row that holds its middle (the
// advances stay; the ink keeps to the rows it was in). GuiFont::load decides per slot and
// size (GuiFont::emboldeningAt).
enum class GuiEmboldening { None, Full, AcrossOnly };

// A straight horizontal stroke of a glyph outline: where a flat top edge stands over a flat
// bottom edge with no other edge between them, the span longer across than high. 26.6 fixed
// point pixels from the pen on the baseline, y up.
struct GuiStroke {
    long left, right, bottom, top;
};

class GuiFont {
public:
    GuiFont() = default;
    ~GuiFont();
    GuiFont(const GuiFont&) = delete;
    GuiFont& operator=(const GuiFont&) = delete;

    // Opens the face and renders the glyphs. On failure logs "Error loading font <path>\n"
    // and answers false; the slot stays unloaded.
    bool load(FontLibrary& library, int pixelSize, int slot, const std::string& path, int charWidth, bool embolden,
              bool hinting);
    // The loader's emboldening of one glyph's outline (an FT_Outline*, the glyph of `code`
    // loaded at the slot's size), shared with the glyph tests' own rendering.
    static void emboldenOutline(void* outline, GuiEmboldening how, unsigned char code);
    // The horizontal strokes of a glyph's outline (an FT_Outline*), shared with the glyph
    // tests, which measure each one's brightness against its letter's stem.
    static std::vector<GuiStroke> horizontalStrokes(void* outline);
    // The emboldening an emboldened slot gets at the size its face (an FT_Face) is set to:
    // Full unless that closes the row under the dot of "i" or "j".
    static GuiEmboldening emboldeningAt(void* face, bool hinting);
    // Frees the glyphs and the face; nothing happens while unloaded.
    void unload(int slot);
    bool isLoaded() const { return lineHeight > 0; }
    // The glyph of a byte; bytes 128..255 have none.
    const GuiGlyph* glyph(unsigned char c) const {
        return c < kGlyphCount && glyphs[c].loaded ? &glyphs[c] : nullptr;
    }

    static constexpr int kGlyphCount = 128;
    std::array<GuiGlyph, kGlyphCount> glyphs;
    // Pixels; 0 while unloaded. The face's line height, or at a size where that would let
    // the tails of one wrapped line touch the letters of the next, the rows that keep one
    // clear row between them.
    int lineHeight = 0;
    int ascender = 0;             // pixels from the top of a line to its baseline
    int ascenderToDescender = 0;  // pixels
    int pixelSize = 0;            // the size it was loaded with
    GuiEmboldening emboldening = GuiEmboldening::None;  // how it was loaded

private:
    void* face_ = nullptr;
};
