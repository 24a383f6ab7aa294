// The mod-list parser on lists no server should send: the fuzz target over small valid lists
// (written to TALLOWFEN_FUZZ_SEED_DIR as its seeds), their mutations and the saved crash
// inputs; and lists nested past what the parser reads.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "frontend/ModListLoad.h"
#include "frontend/fuzz/ModListFuzz.h"
#include "platform/UserFolders.h"
#include "support/FuzzReplay.h"

TEST(ModListReplay, FuzzSeedsMutationsAndSavedCrashesMergeCleanly) {
    const std::vector<std::string> seeds = {
        "<mod><id>5</id><name>Fen Tales</name><imgDate>2</imgDate><img>http://127.0.0.1/5.jpg</img></mod>"
        "<mod><news>true</news><id>3</id><name>Patch day</name><button>Read</button></mod>",
        "<?xml version=\"1.0\"?>\n<!-- the list -->\n<m><id>7</id><date>1400000000</date><featured>1</featured>"
        "<downloads>12</downloads><likes>3</likes><filesize>1024</filesize><type>mod</type></m>\n"
        "<m><id>7</id><name>Again</name></m>\n",
        "<mod><id>-3</id></mod><mod><name>no id</name></mod><mod><id>0</id></mod><mod><id>9</id></mod>",
    };
    testsupport::replayFuzzTarget("mod_list", fuzzModList, mutateModList, seeds, "tests/frontend/fuzz/crashes");
}

// A parser that recurses per level must never meet an endless nesting from the network.
TEST(ModListReplay, ListsNestedPastTheDeepestModListMergeNothing) {
    struct Case {
        const char* name;
        std::string text;
        bool merges;
    };
    const auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const auto deep = [](int depth, const std::string& inner) {
        std::string out;
        for (int i = 0; i < depth; ++i) out += "<n a=\"x>y\">";
        out += inner;
        for (int i = 0; i < depth; ++i) out += "</n>";
        return out;
    };
    const Case cases[] = {
        {"open without end", repeat("<a>", 300000), false},
        {"closed, very deep", deep(100000, "<id>1</id>"), false},
        {"at the deepest", deep(30, "<id>1</id>") + "<mod><id>2</id></mod>", true},
        {"one past", deep(32, "<id>1</id>") + "<mod><id>2</id></mod>", false},
        {"many siblings, flat",
         repeat("<b/><c></c><!-- <d><d><d> --><![CDATA[<e><e>]]>", 2000) + "<mod><id>2</id></mod>", true},
    };
    const std::string base = platform::tempFolder() + "/mod-list-nesting/Tallowfen";
    for (const Case& c : cases) {
        std::mutex mutex;
        ModList mods, news;
        ModListLoad loader(mutex);
        loader.setLists(&mods, &news);
        EXPECT_EQ(loader.mergeList(c.text, base), c.merges) << c.name;
        EXPECT_EQ(mods.size(), c.merges ? 1u : 0u) << c.name;
    }
}
