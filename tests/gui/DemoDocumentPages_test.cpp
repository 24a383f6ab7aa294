// The demo's documents page by page at every step of the options' text size, in the play
// window and two others: every document the demo opens (its items' documents and every file
// of its documents/ folder, each in every way the demo opens a document: its items' ways and
// the home map's notice post, which reads the notice on its own paper) is laid out by the
// viewer's first frame, and no page is blank, no page but the last ends on a heading (a line
// of two letters or more, all capitals: "BOG HOUNDS") with its text on the next, and the pages
// hold the document's words, each once, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "content/ItemType.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/GuiFixture.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace demodocumentpages {
namespace {

namespace fs = std::filesystem;

struct Window {
    int width, height;
};
void PrintTo(const Window& w, std::ostream* out) { *out << w.width << " x " << w.height; }

// How a document is opened: its picture, its background, the book layout, the font kind and
// the background's scales.
struct Way {
    std::string picture, background;
    bool book = false;
    int32_t font = 0;
    double scaleX = 1.0, scaleY = 1.0;
    bool operator<(const Way& o) const {
        return std::tie(picture, background, book, font, scaleX, scaleY) <
               std::tie(o.picture, o.background, o.book, o.font, o.scaleX, o.scaleY);
    }
    std::string name() const { return std::string(book ? "book" : "single page") + ", font " + std::to_string(font); }
};

// The home map's notice post (tools/demo_maps/HomeMaps.cpp): its openDocument reads the
// notice on its paper, single page, font kind 2, the paper at its own size.
const Way kNoticePost{"graphics/documents/notice_paper.png", "graphics/documents/notice_paper.png", false, 2, 1.0, 1.0};

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// A heading: a line of two letters or more, every one a capital.
bool heading(const std::string& line) {
    int letters = 0;
    for (const unsigned char c : line) {
        if (std::islower(c)) return false;
        if (std::isupper(c)) ++letters;
    }
    return letters >= 2;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

class DemoDocumentPages : public guitest::GuiFixture, public ::testing::WithParamInterface<Window> {
protected:
    // The window on a desktop that holds it.
    void adjustScript(ScriptedView& script) override {
        script.screenWidth = std::max(script.screenWidth, GetParam().width);
        script.screenHeight = std::max(script.screenHeight, GetParam().height);
        getOptions().screenWidth = GetParam().width;
        getOptions().screenHeight = GetParam().height;
    }

    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-demo-documents-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        testsupport::activateMainModForTests();
        savedTextSize_ = getOptions().fontScale;
        GuiFixture::SetUp();
        if (HasFatalFailure()) return;
        load_items();
        testsupport::freshSession();
        gui_ = std::make_unique<FerrowsGUI>(view.get(), -1);
        getSinglePlayer().gui = gui_.get();  // lent: given back before the session is rebuilt
    }

    void TearDown() override {
        getSinglePlayer().gui = nullptr;
        testsupport::freshSession();
        gui_.reset();
        itemTypes.clear();
        itemCategories.clear();
        GuiFixture::TearDown();
        getOptions().fontScale = savedTextSize_;
        getModConfig().initializeMod(ModInfo());
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Every way the demo opens a document, and every text it opens: its items' texts and
    // every file of its documents/ folder (a link opens one with its document's way).
    void demoDocuments(std::set<Way>& ways, std::set<std::string>& texts) const {
        ways.insert(kNoticePost);
        for (const auto& entry : itemTypes) {
            const ItemType& item = entry.second;
            if (item.showImage.empty() || item.showImageText.empty()) continue;
            ways.insert(Way{item.showImage, item.showImageAlpha, item.showImageDoublePage, item.showImageTextSize,
                            item.showImageTextX, item.showImageTextY});
            texts.insert(item.showImageText);
        }
        for (const fs::directory_entry& file : fs::directory_iterator(fs::path(root_) / "mainmod" / "documents"))
            texts.insert("file=documents/" + file.path().filename().string());
    }

    // The document's pages as the viewer's first frame lays them out; its text as opened.
    std::vector<std::string> pagesOf(const Way& way, const std::string& text, std::string& opened) {
        SinglePlayer& s = getSinglePlayer();
        s.openDocument(way.picture, way.background, text, way.book, way.font, way.scaleX, way.scaleY);
        opened = s.documentText;
        view->clearDrawLayersForTests();
        EXPECT_TRUE(gui_->renderDocument(s.documentPicture, s.documentBackground, 0.0f, s.documentText,
                                         s.documentBookLayout != 0, s.documentScaleX, s.documentScaleY,
                                         s.documentFont));
        view->endInputFrame();
        return gui_->documentPages;
    }

    std::string root_;
    fs::path oldCwd_;
    double savedTextSize_ = 0.5;
    std::unique_ptr<FerrowsGUI> gui_;
};

// The options' text size runs over the slider's positions 0 to 100, each a step of 0.01.
TEST_P(DemoDocumentPages, EveryPageHoldsTextAndNoHeadingEndsAPageAtEveryTextSize) {
    std::set<Way> ways;
    std::set<std::string> texts;
    demoDocuments(ways, texts);
    ASSERT_GE(ways.size(), 2u) << "the notice's post and the letter's two pages";
    ASSERT_TRUE(texts.count("file=documents/notice.txt"));
    // Each fault with the text sizes it came at.
    std::map<std::string, std::vector<int>> faults;
    for (int position = 0; position <= 100; ++position) {
        getOptions().fontScale = position * 0.01;
        view->loadFonts();
        for (const Way& way : ways) {
            for (const std::string& text : texts) {
                std::string opened;
                const std::vector<std::string> pages = pagesOf(way, text, opened);
                ASSERT_FALSE(opened.empty()) << text;
                const std::string where = text + " (" + way.name() + ", " + std::to_string(pages.size()) + " pages)";
                std::string all;
                for (size_t p = 0; p < pages.size(); ++p) {
                    all += pages[p] + "\n";
                    const std::vector<std::string> lines = linesOf(pages[p]);
                    const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                                   [](const std::string& l) { return !blank(l); });
                    if (last == lines.rend()) {
                        faults[where + ": page " + std::to_string(p + 1) + " blank"].push_back(position);
                    } else if (p + 1 < pages.size() && heading(*last)) {
                        faults[where + ": page " + std::to_string(p + 1) + " ends on \"" + *last + "\""].push_back(
                            position);
                    }
                }
                if (wordsOf(all) != wordsOf(opened))
                    faults[where + ": the pages' words differ from the text's"].push_back(position);
            }
        }
    }
    std::string report;
    for (const auto& [fault, positions] : faults) {
        report += fault + " at text size";
        for (int position : positions) report += " " + std::to_string(position);
        report += "\n";
    }
    EXPECT_EQ(report, "");
}

// The play driver's window, the tests' usual one and a large one.
INSTANTIATE_TEST_SUITE_P(Windows, DemoDocumentPages,
                         ::testing::Values(Window{1280, 720}, Window{1024, 768}, Window{1920, 1080}),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
} // namespace demodocumentpages
