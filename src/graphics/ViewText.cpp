// Fonts and the text renderer. Seven font slots are loaded from three TrueType files of the
// program folder, sized by the screen height and the player's font-scale option. Widths and
// wrapped heights are measured from the glyphs' 16.16 advances and cached per text (heights
// also per wrap width). A Text command is drawn from one texture holding the whole string,
// made on first use (coverage ORed into a BGRA image in main memory, uploaded as one level)
// and kept while it keeps being drawn (a line's texture holds the glyphs that hang below the
// line too, and any ink a glyph puts left or right of the text's advances); strings unused
// for 500 frames are freed. Only bytes
// 0..127 are measured and drawn; 128..255 are skipped without advancing. A slot whose file
// failed to load measures 0 and draws nothing. Main thread only.
#include <algorithm>
#include "graphics/ViewPixels.h"
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "graphics/TextBreaks.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"

namespace {

constexpr int32_t kSectionTextWidth = 169;  // gui_text_widthDraw
// The room the tallest and the widest screens take at font scale 1, in pixels.
constexpr double kFitPixelsDown = 700.0;
constexpr double kFitPixelsAcross = 1024.0;

constexpr const char* kFontBox =
    "Unable to load font. The game installation may be missing some files (try reinstalling), or your system may "
    "be low on memory.";

using viewpixels::safeSize;

// Whether a text of that colour is drawn from the bright coverage table (a colour with a
// channel above 60) rather than the plain one. A text's texture holds the coverage of its
// table, so it is shared only by texts of the same table: a shadow drawn first in black
// would otherwise hand its plain coverage to the light text over it, whose thin strokes
// (the top bars of "T", "F" and "E" at the smallest sizes) then fade into the world.
bool takesBrightCoverage(uint32_t colour) {
    return ((colour >> 16) & 0xFF) > 60 || ((colour >> 8) & 0xFF) > 60 || (colour & 0xFF) > 60;
}

int64_t advanceOf(const GuiFont& font, unsigned char c) {
    const GuiGlyph* g = font.glyph(c);
    return g ? g->advance : 0;
}

int64_t widthOf(const GuiFont& font, std::string_view text) {
    int64_t sum = 0;
    for (char c : text) sum += advanceOf(font, static_cast<unsigned char>(c));
    return sum;
}

// How many pixels the text's glyphs reach below its line: a descender or an underscore
// may hang below the line height the face's metrics give; 0 when none does. With
// `wholeOnly`, only the glyphs that begin below the line count (an underscore under a
// small font's line): such a glyph is lost whole where the next row covers the line's
// foot, while a descender's tip there leaves its letter readable.
int overhangOf(const GuiFont& font, std::string_view text, bool wholeOnly = false) {
    int lowest = font.lineHeight;
    for (char c : text) {
        const GuiGlyph* g = font.glyph(static_cast<unsigned char>(c));
        if (!g || g->rows <= 0) continue;
        const int firstRow = font.ascender - g->top;
        if (!wholeOnly || firstRow >= font.lineHeight) lowest = std::max(lowest, firstRow + g->rows);
    }
    return lowest - font.lineHeight;
}

// Lays a text out into lines of at most `limit` (16.16 pixels): lines at "\n", words at " "
// (TextBreaks.h, shared with whatever measures the words); a word that does not fit starts
// a new line, unless it is the first word of the text. `place` gets each word with its pen
// (16.16) and the top of its line (pixels). Answers the height in pixels.
template <class Place>
int layoutWrapped(const GuiFont& font, std::string_view text, int64_t limit, Place place) {
    const int64_t space = advanceOf(font, ' ');
    int y = 0;
    int64_t pen = 0;
    bool first = true;
    textbreaks::forEachPiece(text, textbreaks::kLineBreak, [&](std::string_view line) {
        textbreaks::forEachPiece(line, textbreaks::kWordBreak, [&](std::string_view word) {
            const int64_t width = widthOf(font, word);
            if (!first && pen + width > limit) {
                y += font.lineHeight;
                pen = 0;
            }
            first = false;
            place(word, pen, y);
            pen += width + space;
        });
        first = false;
        y += font.lineHeight;
        pen = 0;
    });
    return y;
}

} // namespace

void View::buildCoverageTables() {
    for (int c = 0; c < 256; ++c) {
        const double f = c / 256.0;
        brightCoverage_[static_cast<size_t>(c)] = static_cast<uint8_t>(static_cast<int>((std::sqrt(f) + f) * 0.5 * 255));
        plainCoverage_[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
    }
}

float View::fontScaleFor(int width, int height, double textSize) {
    const double w = std::max(1, width), h = std::max(1, height);
    const auto asked = [h](double size) { return (h * (1.0 / 768) - 1) * 0.6 + (size - 0.5) * 0.7 + 1; };
    if (textSize <= 0.5) return static_cast<float>(asked(textSize));
    // The upper half runs from the middle's scale to the largest the screens laid out in
    // pixels at scale 1 (kFitPixelsDown, kFitPixelsAcross) fit the window with, and never
    // below the middle's.
    const double limit = std::min(h / kFitPixelsDown, w / kFitPixelsAcross);
    const double middle = asked(0.5);
    const double top = std::max(middle, std::min(asked(1.0), limit));
    return static_cast<float>(middle + (top - middle) * std::min(1.0, (textSize - 0.5) * 2));
}

void View::loadFonts() {
    for (int slot = 0; slot < kFontSlotCount; ++slot) fonts_[static_cast<size_t>(slot)].unload(slot);
    releaseTextTextures();
    fontScale_ = fontScaleFor(width(), height(), getOptions().fontScale);
    if (!fontLibrary_) fontLibrary_ = std::make_unique<FontLibrary>();

    const ModConfig& config = getModConfig();
    for (const GuiFontSlot& entry : kGuiFontSlots) {
        const int size = std::max(1, static_cast<int>(entry.scaled ? fontScale_ * entry.size : entry.size));
        // Only the program's own folder; never the working folder or a mod.
        const std::string path = config.exeFolder.empty() ? std::string(entry.file) : config.getExePath(entry.file);
        bool loaded = false;
        if (config.exeFolder.empty()) {
            getGameLog().writeText("Error loading font ").writeText(path).writeText("\n");
        } else {
            loaded = fonts_[static_cast<size_t>(entry.slot)].load(*fontLibrary_, size, entry.slot, path, size,
                                                                  entry.embolden, entry.hinting);
        }
        if (!loaded) errorBox(kFontBox);
    }
}

float View::getFontHeight(int slot) const {
    if (slot < 0 || slot >= kFontSlotCount) return 0.0f;
    return static_cast<float>(fonts_[static_cast<size_t>(slot)].lineHeight) / safeSize(height());
}

float View::getFontRowHeight(int slot) const {
    if (slot < 0 || slot >= kFontSlotCount) return 0.0f;
    const GuiFont& font = fonts_[static_cast<size_t>(slot)];
    if (!font.isLoaded()) return 0.0f;
    std::string printable;
    for (char c = ' '; c < 127; ++c) printable += c;
    return static_cast<float>(font.lineHeight + overhangOf(font, printable)) / safeSize(height());
}

float View::getTextWidth(const std::string& text, int slot) {
    ProfilerScope section(kSectionTextWidth);
    if (slot < 0 || slot >= kFontSlotCount || !fonts_[static_cast<size_t>(slot)].isLoaded()) return 0.0f;
    auto it = widthCache_.find(text);
    if (it != widthCache_.end() && it->second[static_cast<size_t>(slot)] != 0.0f)
        return it->second[static_cast<size_t>(slot)];
    const int64_t sum = widthOf(fonts_[static_cast<size_t>(slot)], text);
    const float width = static_cast<float>(static_cast<double>(sum + 20) / 65536.0 / safeSize(width_));
    if (it == widthCache_.end()) {
        // The cache holds what the screens measure again and again; a text measured once
        // after so many others starts it afresh rather than growing it without end.
        const size_t bytes = widthCacheEntryBytes(text);
        if (bytes > kWidthCacheBytes / 16) return width;
        if (widthCacheBytes_ + bytes > kWidthCacheBytes) {
            widthCache_.clear();
            widthCacheBytes_ = 0;
        }
        it = widthCache_.emplace(text, std::array<float, 10>{}).first;
        widthCacheBytes_ += bytes;
    }
    it->second[static_cast<size_t>(slot)] = width;
    return width;
}

size_t View::widthCacheBytesForTests() const {
    size_t bytes = 0;
    for (const auto& entry : widthCache_) bytes += widthCacheEntryBytes(entry.first);
    return bytes;
}

float View::getTextHeight(const std::string& text, int slot, float wrapWidth) {
    ProfilerScope section(kSectionTextWidth);
    if (slot < 0 || slot >= kFontSlotCount || !fonts_[static_cast<size_t>(slot)].isLoaded()) return 0.0f;
    // Cached per text, slot and wrap width (the last few widths): the same text wraps
    // differently in another box.
    auto it = heightCache_.find(text);
    if (it != heightCache_.end()) {
        for (const auto& [w, h] : it->second.byWidth[static_cast<size_t>(slot)])
            if (w == wrapWidth) return h;
    }
    const GuiFont& font = fonts_[static_cast<size_t>(slot)];
    const int64_t limit = static_cast<int64_t>(static_cast<double>(safeSize(width_)) * wrapWidth * 65536.0 + 2);
    const int y = layoutWrapped(font, text, limit, [](std::string_view, int64_t, int) {});
    const float height = static_cast<float>(y) / safeSize(height_);
    if (it == heightCache_.end()) it = heightCache_.emplace(text, HeightEntry{}).first;
    auto& widths = it->second.byWidth[static_cast<size_t>(slot)];
    if (widths.size() < kWrapWidthsPerText) {
        widths.emplace_back(wrapWidth, height);
    } else {
        uint8_t& next = it->second.nextReplaced[static_cast<size_t>(slot)];
        widths[next] = {wrapWidth, height};
        next = static_cast<uint8_t>((next + 1) % kWrapWidthsPerText);
    }
    return height;
}

int View::getLetterHeight(const std::string& text, int slot) const {
    if (slot < 0 || slot >= kFontSlotCount || !fonts_[static_cast<size_t>(slot)].isLoaded()) return 0;
    const GuiFont& font = fonts_[static_cast<size_t>(slot)];
    int tallest = 0;
    for (char ch : text) {
        const GuiGlyph* g = font.glyph(static_cast<unsigned char>(ch));
        if (g && g->rows > 0) tallest = std::max(tallest, g->top);
    }
    return tallest;
}

std::string View::fitText(const std::string& text, int slot, float maxWidth) {
    if (getTextWidth(text, slot) <= maxWidth) return text;
    if (slot < 0 || slot >= kFontSlotCount || !fonts_[static_cast<size_t>(slot)].isLoaded()) return "...";
    // A head's width grows with its length: the heads are measured from the shortest up, to
    // the first too wide, summing their advances (none of them cached), so a long text costs
    // no more than what is shown of it.
    const GuiFont& font = fonts_[static_cast<size_t>(slot)];
    const int64_t dots = widthOf(font, "...");
    const auto fits = [&](int64_t head) {
        return static_cast<float>(static_cast<double>(head + dots + 20) / 65536.0 / safeSize(width_)) <= maxWidth;
    };
    // The head kept before "..." for `keep` letters: without its trailing blanks.
    size_t shown = 0, end = 0;
    int64_t sum = 0, endSum = 0;
    if (!fits(0)) return "...";
    for (size_t keep = 1; keep < text.size(); ++keep) {
        sum += advanceOf(font, static_cast<unsigned char>(text[keep - 1]));
        if (text[keep - 1] != ' ') {
            end = keep;
            endSum = sum;
        }
        if (!fits(endSum)) break;
        shown = end;
    }
    return text.substr(0, shown) + "...";
}

int View::charIndexAt(const std::string& text, int slot, int pixelOffset) const {
    if (pixelOffset < 0) return 0;
    if (slot < 0 || slot >= kFontSlotCount || !fonts_[static_cast<size_t>(slot)].isLoaded()) return 0;
    const GuiFont& font = fonts_[static_cast<size_t>(slot)];
    int position = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int next = position + static_cast<int>(advanceOf(font, static_cast<unsigned char>(text[i])) >> 16);
        if (position <= pixelOffset && pixelOffset < next) return static_cast<int>(i);
        position = next;
    }
    return static_cast<int>(text.size());
}

// ---- text textures ----

void View::purgeTextTextures(int frames) {
    size_t kept = 0;
    for (size_t i = 0; i < textTextures_.size(); ++i) {
        TextTexture& entry = textTextures_[i];
        ++entry.age;
        if (entry.age > frames) {
            if (device) device->release(entry.texture);
            continue;
        }
        if (kept != i) textTextures_[kept] = std::move(entry);
        ++kept;
    }
    textTextures_.resize(kept);
}

void View::dropTextTextures() {
    for (TextTexture& entry : textTextures_)
        if (device) device->release(entry.texture);
    textTextures_.clear();
}

void View::releaseTextTextures() {
    dropTextTextures();
    widthCache_.clear();
    widthCacheBytes_ = 0;
    heightCache_.clear();
}

bool View::makeTextTexture(const GuiDrawCommand& c, TextTexture& out) {
    const GuiFont& font = fonts_[static_cast<size_t>(c.font)];
    const float w = safeSize(width_), h = safeSize(height_);
    const bool singleLine = c.points[1].x <= c.points[0].x;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (singleLine) {
        const int textWidth = static_cast<int>(widthOf(font, c.text) >> 16);
        right = textWidth;
        // The glyphs that hang below the line are part of it: the texture keeps them.
        bottom = font.lineHeight + overhangOf(font, c.text);
        if (c.centerX) {
            left -= textWidth / 2;
            right -= textWidth / 2;
        }
        if (c.centerY) {
            top -= font.lineHeight / 2;
            bottom -= font.lineHeight / 2;
        }
    } else {
        right = static_cast<int>((c.points[1].x - c.points[0].x) * w + 1);
        bottom = static_cast<int>((c.points[1].y - c.points[0].y) * h);
    }
    if (right - left <= 0 || bottom - top <= 0) return false;
    // Every glyph's pixels at their places from the rectangle's top-left corner (the pen at
    // the left edge, the first line's top at the top edge).
    auto forEachGlyph = [&](auto visit) {
        auto visitWord = [&](std::string_view word, int64_t pen, int lineTop) {
            for (char ch : word) {
                const GuiGlyph* g = font.glyph(static_cast<unsigned char>(ch));
                if (!g) continue;
                visit(*g, static_cast<int>(pen >> 16), lineTop + font.ascender);
                pen += g->advance;
            }
        };
        if (singleLine) {
            visitWord(c.text, 0, 0);
        } else {
            const int64_t limit =
                static_cast<int64_t>(static_cast<double>(c.points[1].x - c.points[0].x) * w * 65536.0 + 100);
            layoutWrapped(font, c.text, limit, visitWord);
        }
    };
    // A glyph's ink may reach past its advance: a "J" or "j" left of its pen, an "f" or a "K"
    // right of its next pen. The texture holds all of it, so every glyph is drawn whole.
    int inkLeft = 0, inkTop = 0, inkRight = 0;
    forEachGlyph([&](const GuiGlyph& g, int originX, int originY) {
        if (g.width <= 0 || g.rows <= 0) return;
        inkLeft = std::min(inkLeft, originX + g.left);
        inkTop = std::min(inkTop, originY - g.top);
        inkRight = std::max(inkRight, originX + g.left + g.width);
    });
    const int padLeft = -inkLeft, padTop = -inkTop;
    const int padRight = std::max(0, inkRight - (right - left));
    left -= padLeft;
    top -= padTop;
    const int textureWidth = std::min(static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(right - left + padRight))),
                                      std::max(1, maxTextureWidth));
    const int textureHeight = std::min(static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(bottom - top))),
                                       std::max(1, maxTextureHeight));
    right = left + textureWidth;
    bottom = top + textureHeight;

    platform::TextureHandle texture;
    auto create = [&] {
        return device->createTexture(static_cast<uint32_t>(textureWidth), static_cast<uint32_t>(textureHeight), 1, 0,
                                     platform::PixelFormat::A8R8G8B8, platform::Pool::Managed, texture);
    };
    int32_t result = create();
    if (result < 0) {
        getGameLog().writeText("Text renderer out of memory, freeing textures.\n");
        purgeTextTextures(1);
        result = create();
        if (result < 0) {
            reportDirectXError(result, "view", __LINE__);
            return false;
        }
    }

    // The coverage image: each glyph pixel ORed into alpha, then red, green and blue.
    const std::array<uint8_t, 256>& table = takesBrightCoverage(c.outlineColor) ? brightCoverage_ : plainCoverage_;
    textImage_.assign(static_cast<size_t>(textureWidth) * textureHeight * 4, 0);
    auto plotGlyph = [&](const GuiGlyph& g, int originX, int originY) {
        for (int row = 0; row < g.rows; ++row) {
            const int y = originY + row - g.top;
            if (y < 0 || y >= textureHeight) continue;
            for (int column = 0; column < g.width; ++column) {
                const int x = originX + g.left + column;
                if (x < 0 || x >= textureWidth) continue;
                const uint8_t v = table[g.coverage[static_cast<size_t>(row) * g.width + column]];
                uint8_t* p = textImage_.data() + (static_cast<size_t>(y) * textureWidth + x) * 4;
                p[3] |= v;
                p[2] |= p[3];
                p[1] |= p[2];
                p[0] |= p[1];
            }
        }
    };
    forEachGlyph([&](const GuiGlyph& g, int originX, int originY) {
        plotGlyph(g, originX + padLeft, originY + padTop);
    });

    platform::LockedRect locked;
    result = device->lockTexture(texture, 0, locked, 0);
    if (result < 0) {
        device->release(texture);
        reportDirectXError(result, "view", __LINE__);
        return false;
    }
    for (int row = 0; row < textureHeight; ++row)
        std::memcpy(locked.bits + static_cast<ptrdiff_t>(row) * locked.pitch,
                    textImage_.data() + static_cast<size_t>(row) * textureWidth * 4,
                    static_cast<size_t>(textureWidth) * 4);
    result = device->unlockTexture(texture, 0);
    if (result < 0) reportDirectXError(result, "view", __LINE__);

    out.command = c;
    out.left = left;
    out.top = top;
    out.right = right;
    out.bottom = bottom;
    out.texture = texture;
    out.age = 0;
    return true;
}

void View::renderTextSingle(const GuiDrawCommand& c) {
    if (c.text.empty() || !device) return;
    if (c.font < 0 || c.font >= kFontSlotCount || !fonts_[static_cast<size_t>(c.font)].isLoaded()) return;
    // A single line shows its line breaks as "  |  ".
    const std::string* text = &c.text;
    if (c.points[1].x <= c.points[0].x && c.text.find('\n') != std::string::npos) {
        textScratch_.clear();
        for (char ch : c.text) {
            if (ch == '\n')
                textScratch_ += "  |  ";
            else
                textScratch_ += ch;
        }
        text = &textScratch_;
    }
    const float spanX = c.points[1].x - c.points[0].x, spanY = c.points[1].y - c.points[0].y;
    size_t found = textTextures_.size();
    for (size_t i = 0; i < textTextures_.size(); ++i) {
        const GuiDrawCommand& k = textTextures_[i].command;
        if (std::fabs((k.points[1].x - k.points[0].x) - spanX) < 0.001f &&
            std::fabs((k.points[1].y - k.points[0].y) - spanY) < 0.001f && k.text == *text && k.font == c.font &&
            k.centerX == c.centerX && k.centerY == c.centerY &&
            takesBrightCoverage(k.outlineColor) == takesBrightCoverage(c.outlineColor)) {
            found = i;
            break;
        }
    }
    bool made = false;
    if (found == textTextures_.size()) {
        TextTexture entry;
        GuiDrawCommand key = c;
        if (text != &c.text) key.text = *text;
        if (!makeTextTexture(key, entry)) return;
        textTextures_.push_back(std::move(entry));
        found = textTextures_.size() - 1;
        made = true;
    }

    const float x = c.points[0].x, y = c.points[0].y;
    if (x < -4.0f || x > 4.0f || y < -4.0f || y > 4.0f) return;
    TextTexture& entry = textTextures_[found];
    const float w = safeSize(width_), h = safeSize(height_);
    const int px = static_cast<int>(w * x), py = static_cast<int>(h * y);
    const float xs[2] = {static_cast<float>(entry.left + px) + 0.5f, static_cast<float>(entry.right + px) + 0.5f};
    const float ys[2] = {h - static_cast<float>(entry.top) - static_cast<float>(py) + 0.5f,
                         h - static_cast<float>(entry.bottom) - static_cast<float>(py) + 0.5f};
    for (int i = 0; i < 4; ++i) {
        GuiVertex& v = imageVertices_[i];
        v.x = xs[i & 1];
        v.y = ys[i >> 1];
        v.z = 0.0f;
        v.colour = c.outlineColor;
        v.u = static_cast<float>(i & 1);
        v.v = static_cast<float>(i >> 1);
    }
    entry.age = 0;
    if (!guiCall(device->setTexture(0, entry.texture), __LINE__, false)) return;
    if (!guiCall(device->setFVF(platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1), __LINE__, false))
        return;
    if (!textStateBlock_) {
        using platform::RenderState;
        using platform::TextureStageState;
        using platform::rs;
        device->beginStateBlock();
        for (int stage = 1; stage < platform::MaxTextureStages; ++stage) {
            device->setTextureStageState(stage, TextureStageState::ColorOp, rs(platform::TextureOp::Disable));
            device->setTextureStageState(stage, TextureStageState::AlphaOp, rs(platform::TextureOp::Disable));
        }
        device->setTextureStageState(0, TextureStageState::ColorOp, rs(platform::TextureOp::Modulate));
        device->setTextureStageState(0, TextureStageState::ColorArg1, rs(platform::TextureArg::Texture));
        device->setTextureStageState(0, TextureStageState::ColorArg2, rs(platform::TextureArg::Diffuse));
        device->setTextureStageState(0, TextureStageState::AlphaOp, rs(platform::TextureOp::Modulate));
        device->setTextureStageState(0, TextureStageState::AlphaArg1, rs(platform::TextureArg::Texture));
        device->setTextureStageState(0, TextureStageState::AlphaArg2, rs(platform::TextureArg::Diffuse));
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setRenderState(RenderState::SrcBlend, rs(platform::Blend::SrcAlpha));
        device->setRenderState(RenderState::DestBlend, rs(platform::Blend::InvSrcAlpha));
        device->setRenderState(RenderState::AlphaFunc, rs(platform::CompareFunc::GreaterEqual));
        if (device->endStateBlock(textStateBlock_) != platform::D3D_OK) textStateBlock_ = {};
    }
    if (textStateBlock_) device->applyStateBlock(textStateBlock_);
    const int32_t result =
        device->drawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, imageVertices_, sizeof(GuiVertex));
    if (result >= 0) return;

    deviceObjectsBroken = true;
    GameLog& log = getGameLog();
    log.writeText("Error writing text: ").writeText(*text).writeText("\n");
    log.writeText(made ? "Text texture WAS created on this frame.\n" : "Text texture wasn't created on this frame.\n");
    log.writeText("sizeof(guiVertex): ").writeText(std::to_string(sizeof(GuiVertex))).writeText("\n");
    log.writeText("guiImageVertices: \n");
    for (const GuiVertex& v : imageVertices_)
        log.writeText("    ").writeText(floatToString(v.x)).writeText(" ").writeText(floatToString(v.y)).writeText("\n");
    platform::TextureDesc desc;
    device->getTextureDesc(entry.texture, 0, desc);
    log.writeText("texture: ")
        .writeText(std::to_string(desc.width))
        .writeText("x")
        .writeText(std::to_string(desc.height))
        .writeText(" format: ")
        .writeText(std::to_string(static_cast<uint32_t>(desc.format)))
        .writeText("\n");
    uint64_t bytes = 0;
    for (const TextTexture& t : textTextures_) {
        platform::TextureDesc d;
        if (device->getTextureDesc(t.texture, 0, d) == platform::D3D_OK) bytes += uint64_t{d.width} * d.height * 4;
    }
    log.writeText("Total texts in memory: ").writeText(std::to_string(textTextures_.size())).writeText("\n");
    log.writeText("Texts take: ").writeText(std::to_string(bytes)).writeText(" bytes\n");
    purgeTextTextures(1);
    reportDirectXError(result, "view", __LINE__);
}

// ---- the layout check's measure ----

guilayout::TextExtent View::measureTextForLayout(const GuiDrawCommand& c) const {
    guilayout::TextExtent extent;
    if (c.kind != GuiDrawKind::Text || c.text.empty()) return extent;
    if (c.font < 0 || c.font >= kFontSlotCount || !fonts_[static_cast<size_t>(c.font)].isLoaded()) return extent;
    const GuiFont& font = fonts_[static_cast<size_t>(c.font)];
    const float w = safeSize(width_), h = safeSize(height_);
    // The same pixel the renderer puts the text's texture at.
    const float px = static_cast<float>(static_cast<int>(w * c.points[0].x));
    const float py = static_cast<float>(static_cast<int>(h * c.points[0].y));
    if (c.points[1].x <= c.points[0].x) {
        int64_t sum = 0;
        for (char ch : c.text) {
            if (ch == '\n')
                sum += widthOf(font, "  |  ");
            else
                sum += advanceOf(font, static_cast<unsigned char>(ch));
        }
        const float textWidth = static_cast<float>(sum >> 16);
        // Down to its glyphs that hang whole below the line: an underscore is as much the
        // text's as its letters.
        const float inkHeight = static_cast<float>(font.lineHeight + overhangOf(font, c.text, true));
        const float left = c.centerX ? px - static_cast<float>(static_cast<int>(textWidth) / 2) : px;
        const float top = c.centerY ? py - static_cast<float>(font.lineHeight / 2) : py;
        extent.ink = {left, top, left + textWidth, top + inkHeight};
        return extent;
    }
    const int64_t limit = static_cast<int64_t>(static_cast<double>(c.points[1].x - c.points[0].x) * w * 65536.0 + 100);
    int64_t widest = 0;
    int lastTop = -1, lastOverhang = 0;  // the last line with words, and how far they hang below it
    // A tooltip's or info box's text is its box's whole content, drawn to the box's edge:
    // there the tails of the last line's letters (a descender's as much as an underscore)
    // must lie inside the box too.
    const bool everyTail = c.role == GuiDrawRole::Tooltip;
    const int height = layoutWrapped(font, c.text, limit, [&](std::string_view word, int64_t pen, int lineTop) {
        widest = std::max(widest, pen + widthOf(font, word));
        if (lineTop != lastTop) lastOverhang = 0;
        lastTop = lineTop;
        lastOverhang = std::max(lastOverhang, overhangOf(font, word, !everyTail));
    });
    // The last line's glyphs that hang whole below it are the text's too (a line above
    // hangs only into the next line).
    const int lowest = std::max(height, lastTop + font.lineHeight + lastOverhang);
    extent.ink = {px, py, px + static_cast<float>(widest >> 16), py + static_cast<float>(lowest)};
    extent.boxed = true;
    // The box in the whole rows the renderer gives the text (makeTextTexture).
    extent.box = {px, py, px + (c.points[1].x - c.points[0].x) * w,
                  py + static_cast<float>(static_cast<int>((c.points[1].y - c.points[0].y) * h))};
    return extent;
}
