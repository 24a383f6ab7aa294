// Fonts, measuring and the cached text textures on the recording device: the font slots
// over screen heights and options, a missing font file, the measuring rules, the text
// texture cache and its ageing, the out-of-memory paths and a device reset.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/MathHelpers.h"
#include "engine/ModConfig.h"
#include "graphics/GuiFixture.h"
#include "platform/DirectXErrors.h"
#include "support/TempFolder.h"
#include "world/World.h"

namespace {

using guitest::GuiFixture;

class GuiText : public GuiFixture {
protected:
    void TearDown() override {
        if (!savedExeFolder_.empty()) getModConfig().exeFolder = savedExeFolder_;
        getOptions().fontScale = 0.5;
        GuiFixture::TearDown();
    }
    // The fonts come from this folder until the test ends.
    void useProgramFolder(const std::string& folder) {
        if (savedExeFolder_.empty()) savedExeFolder_ = getModConfig().exeFolder;
        getModConfig().exeFolder = folder;
    }
    int32_t advance(int slot, char c) const { return view->fontForTests(slot).glyphs[static_cast<unsigned char>(c)].advance; }
    int lineHeight(int slot) const { return view->fontForTests(slot).lineHeight; }
    // The single cached string's texture level 0 as BGRA bytes.
    std::vector<uint8_t> readTexture(const TextTexture& entry, int& w, int& h) {
        platform::TextureDesc desc;
        EXPECT_EQ(device->getTextureDesc(entry.texture, 0, desc), platform::D3D_OK);
        w = static_cast<int>(desc.width);
        h = static_cast<int>(desc.height);
        platform::LockedRect locked;
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
        EXPECT_EQ(device->lockTexture(entry.texture, 0, locked, platform::LockReadOnly), platform::D3D_OK);
        for (int y = 0; y < h; ++y) std::memcpy(bytes.data() + y * w * 4, locked.bits + y * locked.pitch, w * 4);
        device->unlockTexture(entry.texture, 0);
        return bytes;
    }

    std::string savedExeFolder_;
};

TEST_F(GuiText, SlotsLoadInOrderWithSizesFromTheScreenHeightAndTheOption) {
    struct Case {
        int screenHeight;
        double option;
        float scale;
        int sizes[7];
    };
    const Case cases[] = {
        {768, 0.5, 1.0f, {12, 30, 14, 14, 35, 30, 12}},
        {600, 0.5, 0.86875f, {12, 30, 14, 12, 30, 26, 10}},
        {1080, 0.5, 1.24375f, {12, 30, 14, 17, 43, 37, 14}},
        // The slider's end: a window 1024 pixels wide has no room for more than the middle's.
        {768, 1.0, 1.0f, {12, 30, 14, 14, 35, 30, 12}},
        {768, 0.0, 0.65f, {12, 30, 14, 9, 22, 19, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenHeight << " " << c.option);
        view->setScreenSizeForTests(1024, c.screenHeight);
        getOptions().fontScale = c.option;
        view->loadFonts();
        EXPECT_FLOAT_EQ(view->getFontScale(), c.scale);
        for (int slot = 0; slot < 7; ++slot) {
            EXPECT_EQ(view->fontForTests(slot).pixelSize, c.sizes[slot]) << slot;
            EXPECT_GT(lineHeight(slot), 0) << slot;
            EXPECT_FLOAT_EQ(view->getFontHeight(slot), static_cast<float>(lineHeight(slot)) / c.screenHeight);
        }
    }
    EXPECT_TRUE(boxes.empty());
    // Emboldened slots add 1.015625 pixels to the hinted (whole-pixel) advances.
    view->setScreenSizeForTests(1024, 768);
    getOptions().fontScale = 0.5;
    view->loadFonts();
    EXPECT_EQ(view->fontForTests(0).glyphs['a'].advance % 65536, 0);
    EXPECT_EQ(view->fontForTests(2).glyphs['a'].advance % 65536, 1024);
}

TEST_F(GuiText, AMissingFontFileIsLoggedShownOncePerSlotAndMeasuresAndDrawsNothing) {
    // Only the two Petita files in the program folder: slots 1, 4 and 5 stay unloaded.
    const std::string folder = testsupport::makeTempFolder("fonts-");
    std::filesystem::create_directories(folder + "/ui");
    const std::string fonts = getModConfig().exeFolder + "ui/";
    for (const char* name : {"PetitaBold.ttf", "PetitaMedium.ttf"})
        std::filesystem::copy_file(fonts + name, folder + "/ui/" + name);
    useProgramFolder(folder + "/");
    boxes.clear();
    view->loadFonts();
    const std::string missing = "Error loading font " + folder + "/ui/BOOTERZZ.ttf\n";
    const std::string log = logText();
    size_t first = log.find(missing);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t second = log.find(missing, first + 1);
    const size_t third = log.find(missing, second + 1);
    EXPECT_NE(third, std::string::npos);
    EXPECT_EQ(log.find(missing, third + 1), std::string::npos);
    const std::string box = "Error: Unable to load font. The game installation may be missing some files (try "
                            "reinstalling), or your system may be low on memory.";
    EXPECT_EQ(boxes, (std::vector<std::string>{box, box, box}));
    for (int slot : {1, 4, 5}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(view->fontForTests(slot).isLoaded());
        EXPECT_EQ(view->getTextWidth("Hello", slot), 0.0f);
        EXPECT_EQ(view->getTextHeight("Hello", slot, 0.5f), 0.0f);
        EXPECT_EQ(view->getFontHeight(slot), 0.0f);
        EXPECT_EQ(view->charIndexAt("Hello", slot, 3), 0);
    }
    EXPECT_GT(view->getTextWidth("Hello", 0), 0.0f);
    // The game runs on: a text in a missing slot draws nothing, one in slot 0 draws.
    view->drawText(0.5f, 0.5f, "Hello", 5, false, false, 0xFFFFFFFFu, 0);
    view->drawText(0.5f, 0.5f, "Hello", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    EXPECT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(view->textTexturesForTests().size(), 1u);

    // Without a program folder nothing is opened from the working folder.
    useProgramFolder("");
    boxes.clear();
    view->loadFonts();
    EXPECT_EQ(boxes.size(), 7u);
    for (int slot = 0; slot < 7; ++slot) EXPECT_FALSE(view->fontForTests(slot).isLoaded());
    const std::string order = logText();
    std::vector<std::string> files;
    for (size_t at = order.find("Error loading font ui/"); at != std::string::npos;
         at = order.find("Error loading font ui/", at + 1))
        files.push_back(order.substr(at + 22, order.find('\n', at) - at - 22));
    // Slots 6, 0, 1, 2, 4, 5, 3.
    EXPECT_EQ(files, (std::vector<std::string>{"PetitaBold.ttf", "PetitaBold.ttf", "BOOTERZZ.ttf", "PetitaMedium.ttf",
                                               "BOOTERZZ.ttf", "BOOTERZZ.ttf", "PetitaMedium.ttf"}));
    std::filesystem::remove_all(folder);
}

TEST_F(GuiText, WidthsAndHeightsFollowTheAdvancesAndTheWrapRules) {
    const float W = 1024, H = 768;
    const int line = lineHeight(0);
    ASSERT_GT(line, 0);
    // Width: 16.16 advances plus 20; bytes 128..255 count nothing; line breaks are characters.
    EXPECT_FLOAT_EQ(view->getTextWidth("AB", 0), static_cast<float>((advance(0, 'A') + advance(0, 'B') + 20) / 65536.0 / W));
    EXPECT_FLOAT_EQ(view->getTextWidth("A\xC3\xA9" "B", 0), view->getTextWidth("AB", 0));
    EXPECT_FLOAT_EQ(view->getTextWidth("\xE9\xFF", 0), static_cast<float>(20 / 65536.0 / W));

    const float wordA = static_cast<float>(advance(0, 'a') * 3 / 65536.0 / W);  // "aaa"
    const float wordAndSpace = static_cast<float>((advance(0, 'a') * 3 + advance(0, ' ')) / 65536.0 / W);
    struct Case {
        const char* name;
        std::string text;
        float wrap;
        int lines;
    };
    const Case cases[] = {
        {"empty", "", 1.0f, 0},
        {"one letter", "a", 1.0f, 1},
        {"final line break", "a\n", 1.0f, 1},
        {"double line break", "a\n\nb", 1.0f, 3},
        {"a line break alone", "\n", 1.0f, 1},
        {"fits", "aaa aaa", 1.0f, 1},
        {"wraps", "aaa aaa aaa", wordA * 1.5f, 3},
        {"the first word never moves", "aaaaaaaaaaaa", wordA, 1},
        {"a long word after a break moves, leaving its line empty", "a\naaaaaaaaaaaa", wordA, 3},
        {"high bytes take no room", "\xE9\xE9\xE9 aaa", wordAndSpace + 0.0001f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(view->getTextHeight(c.text, 0, c.wrap), static_cast<float>(c.lines * line) / H);
    }
    // The same text wrapped at two widths keeps both heights.
    const std::string text = "one two three four five six";
    const float wide = view->getTextHeight(text, 0, 1.0f);
    const float narrow = view->getTextHeight(text, 0, view->getTextWidth("three", 0));
    EXPECT_FLOAT_EQ(wide, line / H);
    EXPECT_GT(narrow, 2 * line / H);
    EXPECT_FLOAT_EQ(view->getTextHeight(text, 0, 1.0f), wide);
    EXPECT_FLOAT_EQ(view->getTextHeight(text, 0, view->getTextWidth("three", 0)), narrow);

    // The caches answer without measuring again: on a resized screen the old fractions
    // come back until the fonts are reloaded, which empties both caches.
    view->setScreenSizeForTests(2048, 1536);
    EXPECT_FLOAT_EQ(view->getTextWidth("AB", 0), static_cast<float>((advance(0, 'A') + advance(0, 'B') + 20) / 65536.0 / W));
    EXPECT_FLOAT_EQ(view->getTextHeight(text, 0, 1.0f), wide);
    view->loadFonts();
    EXPECT_FLOAT_EQ(view->getTextHeight(text, 0, 1.0f), lineHeight(0) / 1536.0f);
    EXPECT_FLOAT_EQ(view->getTextWidth("AB", 0),
                    static_cast<float>((advance(0, 'A') + advance(0, 'B') + 20) / 65536.0 / 2048));
}

// A text measured at ever new wrap widths (a box being dragged wider) keeps only its last
// few widths per slot; every answer stays the wrapped height, the widths asked for lately
// are still answered from the cache, and a width that dropped out is measured again.
TEST_F(GuiText, WrappedHeightsKeepOnlyATextsLastWidths) {
    const std::string text = "one two three four five six";
    const float oneLine = view->getTextHeight(text, 0, 1.0f);
    const float narrow = view->getTextWidth("three", 0);
    const float wrapped = view->getTextHeight(text, 0, narrow);
    ASSERT_GT(wrapped, oneLine);
    for (int i = 0; i < 31000; ++i) {
        const float wrap = 1.0f + static_cast<float>(i) * 1e-4f;
        ASSERT_FLOAT_EQ(view->getTextHeight(text, 0, wrap), oneLine) << i;
    }
    EXPECT_LE(view->cachedWrapWidthsForTests(text, 0), 8u);
    EXPECT_EQ(view->cachedWrapWidthsForTests(text, 1), 0u);
    // The last width comes from the cache (the old fraction on a resized screen); the
    // narrow one was replaced long ago and is measured at the new size.
    view->setScreenSizeForTests(2048, 1536);
    EXPECT_FLOAT_EQ(view->getTextHeight(text, 0, 1.0f + 30999 * 1e-4f), oneLine);
    EXPECT_NE(view->getTextHeight(text, 0, narrow), wrapped);
}

// fitText: the text where it fits, else its longest head (trailing blanks dropped) with
// "..." that fits, "..." at the least, as each head measures; and the width cache stays
// bounded: a long text shortened leaves only itself in the cache, not its heads (a 4,000-letter
// text's heads would be 8 MB), texts measured without end never take the cache past its bound,
// and the texts of a screen, measured frame after frame, keep their widths.
TEST_F(GuiText, FitTextShortensByItsHeadsAndTheWidthCacheStaysBounded) {
    const auto byHeads = [this](const std::string& text, float maxWidth) {
        if (view->getTextWidth(text, 0) <= maxWidth) return text;
        for (std::size_t keep = text.size(); keep-- > 0;) {
            std::size_t end = keep;
            while (end > 0 && text[end - 1] == ' ') --end;
            const std::string shortened = text.substr(0, end) + "...";
            if (view->getTextWidth(shortened, 0) <= maxWidth) return shortened;
        }
        return std::string("...");
    };
    const std::string texts[] = {"Heron Weir", "one two   three", "a  b", "WWW iii", "\xE9t\xE9 au marais", ""};
    for (const std::string& text : texts) {
        for (int pixels = 0; pixels <= 120; pixels += 3) {
            const float maxWidth = static_cast<float>(pixels) / 1024.0f;
            SCOPED_TRACE("\"" + text + "\" in " + std::to_string(pixels) + " px");
            EXPECT_EQ(view->fitText(text, 0, maxWidth), byHeads(text, maxWidth));
        }
    }
    EXPECT_EQ(view->fitText("Heron Weir", 0, -1.0f), "...");

    std::string longText;
    for (int i = 0; longText.size() < 4000; ++i) longText += "name" + std::to_string(i) + ", ";
    const std::size_t before = view->widthCacheBytesForTests();
    const std::string shown = view->fitText(longText, 0, 300.0f / 1024.0f);
    ASSERT_GT(shown.size(), 10u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_LE(view->widthCacheBytesForTests(), before + longText.size() + 1024)
        << "fitText left its heads in the width cache";

    const std::size_t bound = View::widthCacheBoundForTests();
    for (int i = 0; i < 200000; ++i) {
        view->getTextWidth("a text measured once, number " + std::to_string(i), i % 3);
        if (i % 1000 == 0) ASSERT_LE(view->widthCacheBytesForTests(), bound) << i;
    }
    EXPECT_LE(view->widthCacheBytesForTests(), bound);

    // A screen's 3,000 texts, measured again on a resized screen: the old fractions come back
    // from the cache, none measured anew.
    view->loadFonts();
    std::vector<float> widths;
    for (int i = 0; i < 3000; ++i) widths.push_back(view->getTextWidth("Label " + std::to_string(i), 0));
    view->setScreenSizeForTests(2048, 1536);
    for (int frame = 0; frame < 3; ++frame)
        for (int i = 0; i < 3000; ++i)
            ASSERT_FLOAT_EQ(view->getTextWidth("Label " + std::to_string(i), 0), widths[static_cast<size_t>(i)])
                << "frame " << frame << ", text " << i;
}

TEST_F(GuiText, CharIndexAtWalksTheWholePixelAdvances) {
    const int a = advance(0, 'a') >> 16, b = advance(0, 'b') >> 16;
    struct Case {
        std::string text;
        int x;
        int index;
    };
    const Case cases[] = {
        {"abc", -5, 0}, {"abc", 0, 0},     {"abc", a - 1, 0}, {"abc", a, 1}, {"abc", a + b, 2},
        {"abc", 1000, 3}, {"\xE9" "bc", 0, 1}, {"", 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(view->charIndexAt(c.text, 0, c.x), c.index) << c.text << " " << c.x;
}

TEST_F(GuiText, SingleLineTextsAreCachedByTextFontSpanAndCentringNotColourOrPlace) {
    view->drawText(0.25f, 0.25f, "one\ntwo", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    ASSERT_EQ(view->textTexturesForTests().size(), 1u);
    EXPECT_EQ(view->textTexturesForTests()[0].command.text, "one  |  two");
    ASSERT_EQ(device->draws().size(), 1u);
    const platform::TextureHandle made = view->textTexturesForTests()[0].texture;
    EXPECT_EQ(device->draws()[0].states.textures[0], made);
    EXPECT_EQ(device->draws()[0].states.get(platform::RenderState::AlphaFunc), platform::rs(platform::CompareFunc::GreaterEqual));

    // The next frame finds it, in another colour and place; other fonts or centring make new ones.
    view->drawText(0.75f, 0.5f, "one\ntwo", 0, false, false, 0xFF00FF00u, 0);
    view->drawText(0.75f, 0.5f, "one\ntwo", 2, false, false, 0xFF00FF00u, 0);
    view->drawText(0.75f, 0.5f, "one\ntwo", 0, true, false, 0xFF00FF00u, 0);
    frame();
    EXPECT_EQ(std::count(device->calls().begin(), device->calls().end(), "createTexture"), 2);
    ASSERT_EQ(view->textTexturesForTests().size(), 3u);
    EXPECT_EQ(view->textTexturesForTests()[0].texture, made);
    EXPECT_EQ(device->draws()[0].diffuse(0), 0xFF00FF00u);

    // A text of high bytes only makes no texture and draws nothing; so does an empty one.
    view->drawText(0.5f, 0.5f, "\xE9\xE9", 0, false, false, 0xFFFFFFFFu, 0);
    view->drawText(0.5f, 0.5f, "", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    EXPECT_TRUE(device->draws().empty());
    EXPECT_EQ(view->textTexturesForTests().size(), 3u);
}

TEST_F(GuiText, ACentredTextHasItsCentreOnTheAnchorAndTheTextureIsAPowerOfTwo) {
    const std::string text = "Centred words";
    view->drawText(0.5f, 0.5f, text, 0, true, true, 0xFFFFFFFFu, 0);
    frame();
    ASSERT_EQ(view->textTexturesForTests().size(), 1u);
    const TextTexture& entry = view->textTexturesForTests()[0];
    int64_t sum = 0;
    for (char c : text) sum += advance(0, c);
    const int textWidth = static_cast<int>(sum >> 16);
    EXPECT_EQ(entry.right - entry.left, 128);
    EXPECT_EQ(entry.bottom - entry.top, static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(lineHeight(0)))));
    ASSERT_EQ(device->draws().size(), 1u);
    const platform::RecordedDraw& draw = device->draws()[0];
    // The text's own rectangle (before the texture's padding) centred on pixel 512, 384.
    const float left = draw.position(0).x, top = 768 - draw.position(0).y;
    EXPECT_NEAR(left + textWidth / 2.0f, 512.0f, 1.0f);
    EXPECT_NEAR(top + lineHeight(0) / 2.0f, 384.0f, 1.0f);
    EXPECT_EQ(draw.position(1).x - draw.position(0).x, 128.0f);
    // Off the screen by more than four screens: nothing drawn.
    view->drawText(-3.0f, 0.5f, text, 0, true, true, 0xFFFFFFFFu, 0);  // clamped to -3: drawn
    frame();
    EXPECT_EQ(device->draws().size(), 1u);
    GuiDrawCommand far;
    far.kind = GuiDrawKind::Text;
    far.text = text;
    far.points[0] = far.points[1] = {5.0f, 0.5f};
    view->addDrawCommand(far);
    frame();
    EXPECT_TRUE(device->draws().empty());
}

TEST_F(GuiText, CoverageIsOredIntoEveryChannelThroughThePlainOrTheBrightTable) {
    auto coverage = [&](uint32_t colour) {
        view->releaseTextTextures();
        view->drawText(0.1f, 0.1f, "o", 0, false, false, colour, 0);
        frame();
        EXPECT_EQ(view->textTexturesForTests().size(), 1u);
        int w = 0, h = 0;
        std::vector<uint8_t> bytes = readTexture(view->textTexturesForTests().at(0), w, h);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            EXPECT_EQ(bytes[i], bytes[i + 3]);
            EXPECT_EQ(bytes[i + 1], bytes[i + 3]);
            EXPECT_EQ(bytes[i + 2], bytes[i + 3]);
        }
        return bytes;
    };
    const std::vector<uint8_t> plain = coverage(0xFF3C3C3Cu);   // every channel 60 or less
    const std::vector<uint8_t> bright = coverage(0xFF3D0000u);  // red 61
    ASSERT_EQ(plain.size(), bright.size());
    int brighter = 0;
    for (size_t i = 3; i < plain.size(); i += 4) {
        const int c = plain[i];
        EXPECT_EQ(bright[i], static_cast<uint8_t>(static_cast<int>((std::sqrt(c / 256.0) + c / 256.0) * 0.5 * 255)));
        if (bright[i] > plain[i]) ++brighter;
    }
    EXPECT_GT(brighter, 0);
}

TEST_F(GuiText, ABoxWrapsItsWordsOntoLinesOfTheFontsHeight) {
    const float word = view->getTextWidth("mmmm", 0);
    const float h = view->getTextHeight("mmmm mmmm", 0, word * 1.2f);
    const int line = lineHeight(0);
    EXPECT_FLOAT_EQ(h, 2.0f * line / 768);
    view->drawTextBox(0.1f, 0.1f, 0.1f + word * 1.2f, 0.1f + h, "mmmm mmmm", 0, 0xFFFFFFFFu);
    frame();
    ASSERT_EQ(view->textTexturesForTests().size(), 1u);
    int w = 0, th = 0;
    const std::vector<uint8_t> bytes = readTexture(view->textTexturesForTests()[0], w, th);
    auto inkInRows = [&](int from, int to) {
        int ink = 0;
        for (int y = from; y < std::min(to, th); ++y)
            for (int x = 0; x < w; ++x) ink += bytes[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0;
        return ink;
    };
    EXPECT_GT(inkInRows(0, line), 0);
    EXPECT_GT(inkInRows(line, 2 * line), 0);
    EXPECT_NEAR(inkInRows(0, line), inkInRows(line, 2 * line), inkInRows(0, line) / 10);
}

TEST_F(GuiText, AStringUnusedFor500FramesIsFreedAfterFrame501) {
    view->drawText(0.1f, 0.1f, "once", 0, false, false, 0xFFFFFFFFu, 0);
    view->drawText(0.1f, 0.2f, "always", 0, false, false, 0xFFFFFFFFu, 0);
    frame();  // frame 1
    const int texturesAfterFirst = device->textureCount();
    for (int frameNumber = 2; frameNumber <= 500; ++frameNumber) {
        view->drawText(0.1f, 0.2f, "always", 0, false, false, 0xFFFFFFFFu, 0);
        frame();
    }
    ASSERT_EQ(view->textTexturesForTests().size(), 2u);
    view->drawText(0.1f, 0.2f, "always", 0, false, false, 0xFFFFFFFFu, 0);
    frame();  // frame 501
    ASSERT_EQ(view->textTexturesForTests().size(), 1u);
    EXPECT_EQ(view->textTexturesForTests()[0].command.text, "always");
    EXPECT_EQ(device->textureCount(), texturesAfterFirst - 1);
}

TEST_F(GuiText, OutOfTextureMemoryFreesOlderStringsAndRetriesOnce) {
    view->drawText(0.1f, 0.1f, "older", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    clearLog();
    // Refused once: the log line, every string not drawn in this frame freed, one retry.
    view->drawText(0.1f, 0.2f, "drawn first", 0, false, false, 0xFFFFFFFFu, 0);
    view->drawText(0.1f, 0.3f, "newer", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    ASSERT_EQ(view->textTexturesForTests().size(), 3u);
    device->failTextureCreation(platform::D3DERR_OUTOFVIDEOMEMORY, 1);
    view->drawText(0.1f, 0.2f, "drawn first", 0, false, false, 0xFFFFFFFFu, 0);
    view->drawText(0.1f, 0.4f, "newest", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    EXPECT_NE(logText().find("Text renderer out of memory, freeing textures.\n"), std::string::npos);
    EXPECT_EQ(logText().find("DirectX Error"), std::string::npos);
    std::vector<std::string> cached;
    for (const TextTexture& t : view->textTexturesForTests()) cached.push_back(t.command.text);
    EXPECT_EQ(cached, (std::vector<std::string>{"drawn first", "newest"}));
    EXPECT_EQ(device->draws().size(), 2u);

    // Refused twice: reported, nothing made, nothing drawn for it.
    clearLog();
    device->failTextureCreation(platform::D3DERR_OUTOFVIDEOMEMORY, 2);
    view->drawText(0.1f, 0.5f, "refused", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    EXPECT_NE(logText().find("DirectX Error view("), std::string::npos);
    EXPECT_TRUE(device->draws().empty());
    for (const TextTexture& t : view->textTexturesForTests()) EXPECT_NE(t.command.text, "refused");

    // A lock that fails releases the new texture.
    const int textures = device->textureCount();
    device->failTextureCreation(platform::D3DERR_INVALIDCALL, 0, 1);
    view->drawText(0.1f, 0.5f, "unlocked", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    EXPECT_EQ(device->textureCount(), textures);
    EXPECT_TRUE(device->draws().empty());
}

TEST_F(GuiText, AFailedTextDrawWritesItsReportPurgesAndBreaksTheDeviceObjects) {
    view->drawText(0.1f, 0.1f, "older", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    clearLog();
    device->failDraws(platform::D3DERR_INVALIDCALL, 1);
    view->drawText(0.25f, 0.5f, "broken", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    EXPECT_TRUE(view->deviceObjectsBroken);
    const std::string log = logText();
    const char* lines[] = {"Error writing text: broken\n", "Text texture WAS created on this frame.\n",
                           "sizeof(guiVertex): 24\n", "guiImageVertices: \n", "    256.50 ", "texture: ",
                           " format: ", "Total texts in memory: 2\n", "Texts take: ", " bytes\n", "DirectX Error view("};
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
        at = found;
    }
    // "older" was not drawn in this frame and is gone.
    ASSERT_EQ(view->textTexturesForTests().size(), 1u);
    EXPECT_EQ(view->textTexturesForTests()[0].command.text, "broken");
}

TEST_F(GuiText, AfterADeviceResetTextsDrawAgainAndFogAndLampsAreBack) {
    World world(view.get(), false);
    currentWorld = &world;
    world.fogOn = 1;
    world.fogR = 10;
    world.fogG = 20;
    world.fogB = 30;
    view->setFog(true, 0xFF0A141Eu, 1.0f, 2.0f);
    world.enabledLampCount = 2;
    device->lightEnable(0, true);
    device->lightEnable(1, true);

    view->drawText(0.1f, 0.1f, "survivor", 0, false, false, 0xFFFFFFFFu, 0);
    const float width = view->getTextWidth("survivor", 0);
    frame();
    ASSERT_EQ(view->textTexturesForTests().size(), 1u);
    const int blocks = device->stateBlockCount();

    view->forceDeviceLoss(2);
    EXPECT_TRUE(view->pumpMessages());
    EXPECT_TRUE(view->pumpMessages());
    EXPECT_TRUE(view->pumpMessages());
    ASSERT_FALSE(view->deviceLost);
    ASSERT_GE(device->resetCount(), 1);
    EXPECT_TRUE(view->textTexturesForTests().empty());
    EXPECT_EQ(device->getRenderState(platform::RenderState::FogEnable), 1u);
    EXPECT_EQ(device->getRenderState(platform::RenderState::FogColor), 0xFF0A141Eu);
    EXPECT_TRUE(device->isLightEnabled(0));
    EXPECT_TRUE(device->isLightEnabled(1));

    // Measuring caches survive: the cached width comes back on a resized screen.
    view->setScreenSizeForTests(2048, 768);
    EXPECT_EQ(view->getTextWidth("survivor", 0), width);
    view->setScreenSizeForTests(1024, 768);
    view->drawText(0.1f, 0.1f, "survivor", 0, false, false, 0xFFFFFFFFu, 0);
    frame();
    ASSERT_EQ(view->textTexturesForTests().size(), 1u);
    ASSERT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(device->draws()[0].states.textures[0], view->textTexturesForTests()[0].texture);
    EXPECT_EQ(device->stateBlockCount(), blocks);
    currentWorld = nullptr;
}

} // namespace
