// The mod-list worker through its real run against the loopback web server, with a fresh
// data home per test: what it requests, what it keeps on disk, how records merge, the
// pictures, the answers it must not keep, the offline start, and stopping the launcher while
// a request stalls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "frontend/ModListLoad.h"
#include "frontend/ModPictures.h"
#include "frontend/ModScreen.h"
#include "graphics/JpegReader.h"
#include "graphics/TextureDecoder.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "platform/net/Http.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestWebServer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WebRoute;

const char* const kListPath = "/tallowfen_data/mods/";

// The launcher's lists as the worker meets them: the main content first.
struct Lists {
    std::mutex mutex;
    ModList mods;
    ModList news;
    ModListLoad loader{mutex};

    Lists() {
        auto main = std::make_unique<ModInfo>();
        main->isMainMod = true;
        main->isInstalled = true;
        main->name = "Tallowfen";
        mods.push_back(std::move(main));
    }
    // One launcher visit: a whole run of the worker.
    void run() {
        loader.setLists(&mods, &news);
        loader.start();
        loader.join();
    }
    // "mods:<id>:<name>" or "news:<id>:<name>" per record after the main content.
    std::vector<std::string> records() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (std::size_t i = 1; i < mods.size(); ++i)
            out.push_back("mods:" + std::to_string(mods[i]->id) + ":" + mods[i]->name);
        for (const auto& entry : news) out.push_back("news:" + std::to_string(entry->id) + ":" + entry->name);
        return out;
    }
    ModInfo* find(ModList& list, int32_t id) {
        for (const auto& entry : list)
            if (entry->id == id && !entry->isMainMod) return entry.get();
        return nullptr;
    }
};

// The decoder's looks at its progress (each row of blocks), and the highest scan it began.
std::atomic<int> decoderLooks{0};
std::atomic<int> highestScan{0};
void countDecoderLooks(int scans) {
    ++decoderLooks;
    if (scans > highestScan.load()) highestScan = scans;
}

std::string listRecord(const std::string& fields) {
    return "<mod>" + fields + "</mod>\n";
}

std::string modRecord(int id, const std::string& name, const std::string& more = "") {
    return listRecord("<id>" + std::to_string(id) + "</id><name>" + name + "</name>" + more);
}

// A small JPEG of its own grey (`shade`) that decodes, `bytes` long: a comment segment after
// its start marker makes up the length.
std::string pictureOf(int shade, std::size_t bytes = 0) {
    const std::string picture =
        testsupport::encodeJpegPicture(16, 8, 1, std::vector<uint8_t>(16 * 8, uint8_t(shade)), 90);
    if (bytes == 0) return picture;
    EXPECT_GE(bytes, picture.size() + 4);
    EXPECT_LE(bytes, picture.size() + 65535 + 2);
    const std::size_t segment = bytes - picture.size() - 2; // its length counts its own two bytes
    std::string comment = "\xff\xfe";
    comment += char(segment >> 8);
    comment += char(segment & 0xff);
    comment += std::string(segment - 2, 'c');
    return picture.substr(0, 2) + comment + picture.substr(2);
}

} // namespace

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class ModListLoadTest : public testsupport::WebServerFixture {
protected:
    void SetUp() override {
        WebServerFixture::SetUp();
        if (const char* old = std::getenv("XDG_DATA_HOME")) previousDataHome = old;
        dataHome = testsupport::makeTempFolder("data-home-");
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        base = dataHome + "/Tallowfen";
        // No web server but the test's own may be named by the program folder.
        ASSERT_FALSE(fs::exists(platform::workingFolder() + "/data/webserver.txt"));
    }
    void TearDown() override {
        platform::setHttpTimeoutsForTests(0, 0);
        setModPictureDiskBoundForTests(0);
        setJpegProgressHookForTests(nullptr);
        setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dataHome, ec);
        WebServerFixture::TearDown();
    }

    void serveList(const std::string& body, int status = 200, const std::string& mode = "") {
        routes[kListPath] = {status, body, mode};
        server.setRoutes(routes);
    }
    void servePicture(const std::string& name, const std::string& bytes, int status = 200, const std::string& mode = "") {
        routes["/img/" + name] = {status, bytes, mode};
        server.setRoutes(routes);
    }
    std::string pictureAddress(const std::string& name) const { return server.base() + "img/" + name; }
    std::string pictureFields(const std::string& name, int imgDate) const {
        return "<img>" + pictureAddress(name) + "</img><imgDate>" + std::to_string(imgDate) + "</imgDate>";
    }
    std::size_t requestsFor(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == path ? 1 : 0;
        return count;
    }
    // Every file under the worker's folder, relative to it.
    std::vector<std::string> filesInBase() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(base, ec))
            if (!entry.is_directory()) out.push_back(fs::relative(entry.path(), base).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string previousDataHome;
    std::string dataHome;
    std::string base;
    std::map<std::string, WebRoute> routes;
};

namespace {

} // namespace

TEST_F(ModListLoadTest, OneRequestWithTheGamesNameAndTheCacheHoldsTheServedBytes) {
    const std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- list -->\n" + modRecord(5, "Fen Tales") +
                             modRecord(9, "M\xc3\xb6ssing Road") + listRecord("<news>true</news><id>3</id><name>Patch day</name>");
    serveList(list);
    Lists lists;
    lists.run();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, kListPath);
    EXPECT_EQ(requests[0].header("user-agent"), "Tallowfen");
    EXPECT_EQ(testsupport::readFile(base + "/mods.txt"), list);
    EXPECT_EQ(lists.records(),
              (std::vector<std::string>{"mods:5:Fen Tales", "mods:9:M\xc3\xb6ssing Road", "news:3:Patch day"}));
    EXPECT_EQ(lists.mods[0]->name, "Tallowfen");
    EXPECT_TRUE(lists.mods[0]->isMainMod);
    EXPECT_EQ(filesInBase(), (std::vector<std::string>{"mods.txt"}));
}

TEST_F(ModListLoadTest, ARecordTakesEveryFieldOfTheList) {
    getOptions().setModLiked(41);
    serveList(listRecord("<id>41</id><name>Bog Lights</name><desc>Lanterns.</desc><modder>Ada</modder>"
                     "<file>http://x/41.zip</file><date>1400000000</date><featured>1</featured>"
                     "<downloads>77</downloads><likes>12</likes><imgDate>3</imgDate><img>ftp://x/41.jpg</img>"
                     "<url>http://x/41</url><filesize>123456</filesize><type>mod</type><button>Go</button>"));
    Lists lists;
    lists.run();
    ModInfo* entry = lists.find(lists.mods, 41);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->folder, base + "/41");
    EXPECT_EQ(entry->picturePath, base + "/images/41.jpg");
    EXPECT_EQ(entry->description, "Lanterns.");
    EXPECT_EQ(entry->modder, "Ada");
    EXPECT_EQ(entry->file, "http://x/41.zip");
    EXPECT_EQ(entry->date, 1400000000);
    EXPECT_EQ(entry->featured, 1);
    EXPECT_EQ(entry->downloads, 77);
    EXPECT_EQ(entry->likes, 12);
    EXPECT_EQ(entry->imgDate, 3);
    EXPECT_EQ(entry->img, "ftp://x/41.jpg");
    EXPECT_EQ(entry->url, "http://x/41");
    EXPECT_EQ(entry->filesize, 123456);
    EXPECT_TRUE(entry->liked);
    EXPECT_EQ(entry->type, "mod");
    EXPECT_EQ(entry->button, "Go");
    EXPECT_FALSE(entry->isInstalled);
    // A picture address that is not http(s) is never requested.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(fs::exists(entry->picturePath));
}

TEST_F(ModListLoadTest, RecordsMergeByKindAndId) {
    struct Case {
        const char* name;
        std::string before; // served on a first visit ("" none)
        std::string list;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"no id", "", listRecord("<name>Nameless</name>") + modRecord(2, "Kept"), {"mods:2:Kept"}},
        {"negative id", "", modRecord(-3, "Minus") + modRecord(2, "Kept"), {"mods:2:Kept"}},
        {"id 0 leaves the main content", "", modRecord(0, "Impostor"), {}},
        {"id without digits", "", listRecord("<id>abc</id><name>Letters</name>"), {}},
        {"blanks, sign and trailing text", "", listRecord("<id>  +12abc</id><name>Twelve</name>"), {"mods:12:Twelve"}},
        {"an id past the int range", "", modRecord(2, "Kept") + listRecord("<id>99999999999</id><name>Huge</name>"),
         {"mods:2:Kept", "mods:2147483647:Huge"}},
        {"news only when exactly true", "",
         listRecord("<news>true</news><id>4</id><name>A</name>") + listRecord("<news>True</news><id>5</id><name>B</name>") +
             listRecord("<news>1</news><id>6</id><name>C</name>"),
         {"mods:5:B", "mods:6:C", "news:4:A"}},
        {"the same id twice ends as the later", "", modRecord(7, "First") + modRecord(8, "Other") + modRecord(7, "Second"),
         {"mods:7:Second", "mods:8:Other"}},
        {"news and mod of one id are two records", "",
         modRecord(7, "Mod") + listRecord("<news>true</news><id>7</id><name>News</name>"), {"mods:7:Mod", "news:7:News"}},
        {"a mod turning into news keeps its mod record", modRecord(5, "Was a mod"),
         listRecord("<news>true</news><id>5</id><name>Now news</name>"), {"mods:5:Was a mod", "news:5:Now news"}},
        {"a mod leaving the list stays", modRecord(5, "Gone") + modRecord(6, "Stays"), modRecord(6, "Renamed"),
         {"mods:5:Gone", "mods:6:Renamed"}},
        {"declaration and comments are no records", "",
         "<?xml version=\"1.0\"?><!-- <mod><id>9</id></mod> -->" + modRecord(3, "Only"), {"mods:3:Only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(base, ec);
        Lists lists;
        if (!c.before.empty()) {
            serveList(c.before);
            lists.run();
        }
        serveList(c.list);
        lists.run();
        EXPECT_EQ(lists.records(), c.records);
        ASSERT_FALSE(lists.mods.empty());
        EXPECT_TRUE(lists.mods[0]->isMainMod);
        EXPECT_EQ(lists.mods[0]->name, "Tallowfen");
        EXPECT_EQ(lists.mods[0]->id, 0);
    }
}

TEST_F(ModListLoadTest, InstalledStateComesFromTheModsFolder) {
    getModConfig().programVersion = 1.006f;
    fs::create_directories(base + "/20/script");
    testsupport::writeFile(base + "/20/script/installed.txt", "");
    testsupport::writeFile(base + "/20/version.txt", " \t1400000123;packaged\r\nsecond line\n");
    testsupport::writeFile(base + "/20/script/reqversion.txt", "1.5\n");
    fs::create_directories(base + "/21/script");
    testsupport::writeFile(base + "/21/script/installed.txt", "");
    fs::create_directories(base + "/22/script"); // a folder without the marker
    testsupport::writeFile(base + "/22/version.txt", "77\n");
    serveList(modRecord(20, "Full") + modRecord(21, "Bare") + modRecord(22, "Unfinished"));
    Lists lists;
    lists.run();

    ModInfo* full = lists.find(lists.mods, 20);
    ModInfo* bare = lists.find(lists.mods, 21);
    ModInfo* unfinished = lists.find(lists.mods, 22);
    ASSERT_TRUE(full && bare && unfinished);
    EXPECT_TRUE(full->isInstalled);
    EXPECT_EQ(full->installedDate, 1400000123);
    EXPECT_FLOAT_EQ(full->version, 1.5f);
    EXPECT_TRUE(bare->isInstalled);
    EXPECT_EQ(bare->installedDate, 0);
    EXPECT_FLOAT_EQ(bare->version, 1.006f);
    EXPECT_FALSE(unfinished->isInstalled);
    EXPECT_EQ(unfinished->installedDate, 0);
}

// A mod folder's version files are read for their first line whatever their size: only the
// line's start is read, and a long file (a note after the number) still says its version.
TEST_F(ModListLoadTest, TheVersionFilesFirstLinesAreReadWhateverTheFilesSize) {
    getModConfig().programVersion = 1.5f;
    const std::string tail(100 << 10, 'n'); // 100 KiB after the first line
    struct Case {
        const char* name;
        std::string version;
        std::string reqversion;
        int32_t installedDate;
        float requiredVersion;
    };
    const Case cases[] = {
        {"both files 100 KiB", "1400000123\n" + tail, "1.006\n" + tail, 1400000123, 1.006f},
        {"a first line of 100 KiB", "1400000456" + tail, "1.25" + tail, 1400000456, 1.25f},
        {"CR LF and a note", "1400000789;note\r\n" + tail, " 1.006;note\r\n" + tail, 1400000789, 1.006f},
        {"small files", "17\n", "1.006\n", 17, 1.006f},
    };
    std::string records;
    int id = 30;
    for (const Case& c : cases) {
        const std::string folder = base + "/" + std::to_string(id);
        fs::create_directories(folder + "/script");
        testsupport::writeFile(folder + "/script/installed.txt", "");
        testsupport::writeFile(folder + "/version.txt", c.version);
        testsupport::writeFile(folder + "/script/reqversion.txt", c.reqversion);
        records += modRecord(id++, c.name);
    }
    serveList(records);
    Lists lists;
    lists.run();
    id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModInfo* mod = lists.find(lists.mods, id++);
        ASSERT_NE(mod, nullptr);
        EXPECT_TRUE(mod->isInstalled);
        EXPECT_EQ(mod->installedDate, c.installedDate);
        EXPECT_FLOAT_EQ(mod->version, c.requiredVersion);
    }
}

TEST_F(ModListLoadTest, AMissingPictureIsFetchedOnceAndKeptUnderTheModsId) {
    const std::string picture = pictureOf(40, 30000);
    servePicture("fen.jpg", picture);
    // The same record in the cache and in the fresh list: still one request.
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 2)));
    Lists lists;
    lists.run();
    EXPECT_EQ(testsupport::readFile(base + "/images/5.jpg"), picture);
    EXPECT_EQ(requestsFor("/img/fen.jpg"), 1u);

    Lists nextStart;
    nextStart.run();
    EXPECT_EQ(requestsFor("/img/fen.jpg"), 1u); // present: not fetched again
    EXPECT_EQ(requestsFor(kListPath), 2u);
    EXPECT_EQ(filesInBase(), (std::vector<std::string>{"images/5.jpg", "images/checked.txt", "mods.txt"}));
}

// A fetched picture can be fetched again, so it is written without syncs; the list cache the
// same run writes keeps them. The run that fetches three pictures syncs no more than the next
// run, which fetches none and writes the same list.
TEST_F(ModListLoadTest, FetchedPicturesAreWrittenWithoutSyncsAndTheListWithThem) {
    std::string records;
    for (const int id : {5, 6, 7}) {
        const std::string name = "p" + std::to_string(id) + ".jpg";
        servePicture(name, pictureOf(id));
        records += modRecord(id, "Mod", pictureFields(name, 2));
    }
    serveList(records);
    Lists lists;
    const uint64_t before = platform::safeWriteSyncsForTests();
    lists.run();
    const uint64_t fetching = platform::safeWriteSyncsForTests() - before;
    for (const int id : {5, 6, 7})
        EXPECT_EQ(testsupport::readFile(base + "/images/" + std::to_string(id) + ".jpg"), pictureOf(id));
    EXPECT_EQ(testsupport::readFile(base + "/mods.txt"), records);

    Lists nextStart;
    const uint64_t again = platform::safeWriteSyncsForTests();
    nextStart.run();
    const uint64_t listOnly = platform::safeWriteSyncsForTests() - again;
    EXPECT_EQ(requestsFor("/img/p5.jpg"), 1u);
    EXPECT_GT(listOnly, 0u); // the list cache is synced
    EXPECT_EQ(fetching, listOnly);
}

TEST_F(ModListLoadTest, ANewPictureVersionReplacesThePictureInTheSameRun) {
    servePicture("fen.jpg", pictureOf(10));
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 2)));
    Lists lists;
    lists.run();
    ASSERT_EQ(testsupport::readFile(base + "/images/5.jpg"), pictureOf(10));

    servePicture("fen.jpg", pictureOf(200));
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 3)));
    Lists nextStart; // the cache says 2, the server 3
    nextStart.run();
    EXPECT_EQ(testsupport::readFile(base + "/images/5.jpg"), pictureOf(200));
    EXPECT_EQ(requestsFor("/img/fen.jpg"), 2u);
}

TEST_F(ModListLoadTest, APictureFromImgDateZeroIsNeverDeleted) {
    servePicture("fen.jpg", pictureOf(10));
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 0)));
    Lists lists;
    lists.run();
    ASSERT_EQ(testsupport::readFile(base + "/images/5.jpg"), pictureOf(10));

    servePicture("fen.jpg", pictureOf(200));
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 4)));
    lists.run();
    EXPECT_EQ(testsupport::readFile(base + "/images/5.jpg"), pictureOf(10));
    EXPECT_EQ(requestsFor("/img/fen.jpg"), 1u);
}

TEST_F(ModListLoadTest, AnswersThatAreNotWholeLeaveTheCacheAndTheListsAsTheyWere) {
    const std::string good = modRecord(5, "Fen") + modRecord(6, "Bog");
    const std::string replacement = modRecord(7, "Should not appear");
    std::string tooLarge = "<mod><id>8</id><name>";
    tooLarge += std::string(kMaxModListBytes, 'x') + "</name></mod>";
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string mode;
        bool refused;
    };
    const Case cases[] = {
        {"refused", 200, replacement, "", true},
        {"404", 404, replacement, "", false},
        {"500", 500, replacement, "", false},
        {"cut", 200, replacement, "cut", false},
        {"not XML", 200, "<html><body>Service unavailable", "", false},
        {"plain text", 200, "Service unavailable", "", false},
        {"empty", 200, "", "", false},
        {"a zero byte", 200, std::string("<mod><id>7</id>\0</mod>", 22), "", false},
        {"nested without end", 200, deep, "", false},
        {"larger than a mod list may be", 200, tooLarge, "", false},
        {"larger and without a length", 200, tooLarge, "nolength", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(base, ec);
        unsetenv("TALLOWFEN_WEB_SERVER");
        fs::create_directories(base);
        testsupport::writeFile(base + "/mods.txt", good);
        Lists lists;
        lists.run(); // offline: the cache alone
        const std::vector<std::string> before = lists.records();
        ASSERT_EQ(before, (std::vector<std::string>{"mods:5:Fen", "mods:6:Bog"}));

        setenv("TALLOWFEN_WEB_SERVER", (c.refused ? server.refusedBase() : server.base()).c_str(), 1);
        serveList(c.body, c.status, c.mode);
        lists.run();
        EXPECT_EQ(testsupport::readFile(base + "/mods.txt"), good);
        EXPECT_EQ(lists.records(), before);
        EXPECT_EQ(filesInBase(), (std::vector<std::string>{"mods.txt"}));
    }
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
}

// A hostile or broken server answering garbage for the list: an error page that parses, a
// document of no records, text, bytes, an error status, no answer at all. The last good list
// stays on disk and in the lists, the log says why, and the launcher is told the list could
// not be read, until a run reads a list again.
TEST_F(ModListLoadTest, GarbageForTheListKeepsTheLastGoodListAndSaysWhy) {
    const std::string good = modRecord(5, "Fen") + modRecord(6, "Bog");
    std::string junk;
    for (int i = 0; i < 3000; ++i) junk += static_cast<char>(1 + (i * 37) % 250);
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool refused;        // the server's port refuses
        const char* logged;  // a piece of the log line's cause
    };
    const Case cases[] = {
        {"an error page", 200, "<html><body><h1>Service unavailable</h1></body></html>", false, "holds no mod record"},
        {"records without ids", 200, listRecord("<name>Fen</name>") + listRecord("<id>-3</id>"), false,
         "holds no mod record"},
        {"an error document", 200, "<?xml version=\"1.0\"?><error>busy</error>", false, "holds no mod record"},
        {"text", 200, "Service unavailable", false, "is no XML document"},
        {"bytes", 200, junk, false, "could not be read: "},
        {"an error status", 503, good, false, "the server answered with status 503"},
        {"no answer", 200, good, true, "no answer: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(base, ec);
        serveList(good);
        setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
        Lists lists;
        lists.run();
        ASSERT_EQ(lists.records(), (std::vector<std::string>{"mods:5:Fen", "mods:6:Bog"}));
        EXPECT_FALSE(lists.loader.listUnreadable());
        EXPECT_EQ(lists.loader.takeLogText(), "");

        serveList(c.body, c.status);
        if (c.refused) setenv("TALLOWFEN_WEB_SERVER", server.refusedBase().c_str(), 1);
        lists.run();
        EXPECT_EQ(testsupport::readFile(base + "/mods.txt"), good);
        EXPECT_EQ(lists.records(), (std::vector<std::string>{"mods:5:Fen", "mods:6:Bog"}));
        EXPECT_TRUE(lists.loader.listUnreadable());
        const std::string log = lists.loader.takeLogText();
        EXPECT_NE(log.find("Mod list: the list from "), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("; the last good list is kept\n"), std::string::npos) << log;

        // The next start, offline, still has the last good list.
        unsetenv("TALLOWFEN_WEB_SERVER");
        Lists nextStart;
        nextStart.run();
        EXPECT_EQ(nextStart.records(), (std::vector<std::string>{"mods:5:Fen", "mods:6:Bog"}));

        // A good list read again: nothing to say any more.
        setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
        serveList(good + modRecord(7, "Mere"));
        lists.run();
        EXPECT_FALSE(lists.loader.listUnreadable());
        EXPECT_EQ(lists.records(), (std::vector<std::string>{"mods:5:Fen", "mods:6:Bog", "mods:7:Mere"}));
    }
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
}

// A list inside the byte cap can still hold half a million tiny records: beyond the record or
// markup cap it is refused whole with a line for the log, and the cache keeps the last list
// that passed, for this visit and the next offline one. A list at the cap merges whole.
TEST_F(ModListLoadTest, AListBeyondTheRecordCapsIsRefusedAndTheCacheKeepsTheLastThatPassed) {
    const auto manyRecords = [](std::size_t count) {
        std::string list;
        for (std::size_t i = 1; i <= count; ++i) list += "<m><id>" + std::to_string(i) + "</id></m>";
        return list;
    };
    std::string manyTags = modRecord(9, "Tags");
    for (std::size_t i = 0; i < kMaxModListRecords * kMaxModListMarkupPerRecord; ++i) manyTags += "<x/>";
    std::string manyComments = modRecord(9, "Comments");
    for (std::size_t i = 0; i < kMaxModListRecords * kMaxModListMarkupPerRecord; ++i) manyComments += "<!---->";
    struct Case {
        const char* name;
        std::string list;
        const char* logged;
    };
    const Case cases[] = {
        {"one record too many", manyRecords(kMaxModListRecords + 1), "Mod list: 5001 records, 20004 pieces of markup"},
        {"half a million records", manyRecords(500000), "Mod list: 500000 records, 2000000 pieces of markup"},
        {"tags without records", "<m>" + manyTags + "</m>", "Mod list: 1 records, 320008 pieces of markup"},
        {"records of tags", manyTags, "Mod list: 320001 records, 320006 pieces of markup"},
        {"comments", manyComments, "Mod list: 1 records, 320006 pieces of markup"},
    };
    const std::string good = modRecord(5, "Fen") + modRecord(6, "Bog");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(base, ec);
        serveList(good);
        {
            Lists first;
            first.run();
        }
        serveList(c.list);
        Lists lists;
        lists.run();
        EXPECT_EQ(lists.records(), (std::vector<std::string>{"mods:5:Fen", "mods:6:Bog"}));
        EXPECT_EQ(testsupport::readFile(base + "/mods.txt"), good);
        const std::string log = lists.loader.takeLogText();
        EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
        EXPECT_NE(log.find("; at most 5000 records and 320000 pieces are taken, the list is not used\n"), std::string::npos) << log;
        EXPECT_EQ(lists.loader.takeLogText(), "");
    }

    // At the cap: every record merges, the cache takes the list, and the offline start has
    // it again.
    const std::string atCap = manyRecords(kMaxModListRecords);
    serveList(atCap);
    Lists lists;
    lists.run();
    EXPECT_EQ(lists.mods.size(), kMaxModListRecords + 1);
    EXPECT_EQ(lists.loader.takeLogText(), "");
    EXPECT_EQ(testsupport::readFile(base + "/mods.txt"), atCap);
    unsetenv("TALLOWFEN_WEB_SERVER");
    Lists offline;
    offline.run();
    EXPECT_EQ(offline.mods.size(), kMaxModListRecords + 1);
    setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
}

// The merge finds a record by its id however the list is ordered: a list at the record cap
// merged over itself keeps one record per id, each updated in place and in the list's order.
TEST_F(ModListLoadTest, AListMergedOverItselfUpdatesEachRecordInPlace) {
    std::string list, renamed;
    for (std::size_t i = kMaxModListRecords; i >= 1; --i) {
        list += modRecord(int(i * 7), "First " + std::to_string(i));
        renamed += modRecord(int(i * 7), "Again " + std::to_string(i));
    }
    Lists lists;
    lists.loader.setLists(&lists.mods, &lists.news);
    ASSERT_TRUE(lists.loader.mergeList(list, base));
    std::vector<const ModInfo*> addresses;
    for (const auto& entry : lists.mods) addresses.push_back(entry.get());
    ASSERT_TRUE(lists.loader.mergeList(renamed, base));
    ASSERT_EQ(lists.mods.size(), kMaxModListRecords + 1);
    for (std::size_t at = 1; at < lists.mods.size(); ++at) {
        const std::size_t i = kMaxModListRecords + 1 - at;
        ASSERT_EQ(lists.mods[at].get(), addresses[at]);
        ASSERT_EQ(lists.mods[at]->id, int32_t(i * 7));
        ASSERT_EQ(lists.mods[at]->name, "Again " + std::to_string(i));
    }
}

TEST_F(ModListLoadTest, OnlyAWholePictureBecomesTheModsPicture) {
    struct Case {
        const char* name;
        std::string img;
        int status;
        std::string body;
        std::string mode;
        bool requested;
    };
    const std::string large(kMaxModPictureBytes + 1, 'p');
    std::string randomBytes;
    uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) randomBytes += char((seed = seed * 1103515245u + 12345u) >> 24);
    const Case cases[] = {
        {"404 page", "img/p.jpg", 404, "<html>missing</html>", "", true},
        {"500 page", "img/p.jpg", 500, "<html>oops</html>", "", true},
        {"cut", "img/p.jpg", 200, std::string(20000, 'c'), "cut", true},
        {"random bytes", "img/p.jpg", 200, randomBytes, "", true},
        {"an HTML page", "img/p.jpg", 200, "<!DOCTYPE html><html><body>Sign in first</body></html>", "", true},
        {"a picture cut short", "img/p.jpg", 200, pictureOf(9).substr(0, pictureOf(9).size() / 2), "", true},
        {"larger than a picture may be", "img/p.jpg", 200, large, "", true},
        {"larger without a length", "img/p.jpg", 200, large, "nolength", true},
        {"file address", "file:///etc/hostname", 200, "", "", false},
        {"ftp address", "ftp://127.0.0.1/p.jpg", 200, "", "", false},
        {"relative address", "../../secret", 200, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(base, ec);
        routes.clear();
        servePicture("p.jpg", c.body, c.status, c.mode);
        const bool onServer = c.img.rfind("img/", 0) == 0;
        const std::string img = onServer ? server.base() + c.img : c.img;
        serveList(modRecord(5, "Fen", "<img>" + img + "</img><imgDate>1</imgDate>"));
        const std::size_t before = requestsFor("/img/p.jpg");
        Lists lists;
        lists.run();
        EXPECT_EQ(requestsFor("/img/p.jpg") - before, c.requested ? 1u : 0u);
        EXPECT_EQ(filesInBase(), (std::vector<std::string>{"mods.txt"}));
    }
}

// A picture answered with something that is no picture (an error page sent with 200) is not
// kept, so the next list fetches it again and the real one shows; a file an older run kept
// that is no picture is dropped and fetched again; a picture kept is not fetched again.
TEST_F(ModListLoadTest, APictureThatDoesNotDecodeIsNotKeptAndIsFetchedAgain) {
    servePicture("fen.jpg", "<!DOCTYPE html><html><body>Busy, try again later</body></html>");
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 2)));
    Lists lists;
    lists.run();
    EXPECT_EQ(filesInBase(), (std::vector<std::string>{"mods.txt"}));

    servePicture("fen.jpg", pictureOf(120));
    Lists nextList;
    nextList.run();
    EXPECT_EQ(testsupport::readFile(base + "/images/5.jpg"), pictureOf(120));
    EXPECT_EQ(requestsFor("/img/fen.jpg"), 2u);

    for (const std::string& kept : {std::string("<html><body>Not found</body></html>"), std::string("\x01\x02junk"),
                                    pictureOf(120).substr(0, 200)}) {
        SCOPED_TRACE(kept);
        testsupport::writeFile(base + "/images/5.jpg", kept);
        const std::size_t before = requestsFor("/img/fen.jpg");
        Lists visit;
        visit.run();
        EXPECT_EQ(testsupport::readFile(base + "/images/5.jpg"), pictureOf(120));
        EXPECT_EQ(requestsFor("/img/fen.jpg"), before + 1);
    }
    const std::size_t before = requestsFor("/img/fen.jpg");
    Lists last;
    last.run();
    EXPECT_EQ(requestsFor("/img/fen.jpg"), before);
}

// A picture is checked once: when it is stored, or at the first visit that finds it stored by
// an older version. A later visit finds it by its file's stamp and decodes nothing. A
// picture replaced since (in place, or by another file, its write time set back) is no
// longer the one checked: it is checked again.
TEST_F(ModListLoadTest, AStoredPictureIsCheckedOnceNotAtEveryVisit) {
    setJpegProgressHookForTests(&countDecoderLooks);
    servePicture("fen.jpg", pictureOf(50, 4000));
    servePicture("bog.jpg", pictureOf(60, 4000));
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 2)) + modRecord(6, "Bog", pictureFields("bog.jpg", 2)));
    // Bog's picture was stored by an older version: no record names it.
    fs::create_directories(base + "/images");
    testsupport::writeFile(base + "/images/6.jpg", pictureOf(60, 4000));
    const auto visit = [&] {
        decoderLooks = 0;
        Lists lists;
        lists.run();
        return decoderLooks.load();
    };
    EXPECT_GT(visit(), 0); // Fen's fetched picture and Bog's stored one are checked
    EXPECT_EQ(requestsFor("/img/fen.jpg"), 1u);
    EXPECT_EQ(requestsFor("/img/bog.jpg"), 0u);
    EXPECT_EQ(visit(), 0);
    EXPECT_EQ(visit(), 0);
    EXPECT_EQ(requestsFor("/img/fen.jpg") + requestsFor("/img/bog.jpg"), 1u);

    // Replaced by what is no picture, each of the same size and with its old write time.
    const std::string path = base + "/images/5.jpg";
    const std::string junk(pictureOf(50, 4000).size(), 'j');
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "written in place" : "another file put in its place");
        const fs::file_time_type written = fs::last_write_time(path);
        if (inPlace) {
            std::FILE* file = std::fopen(path.c_str(), "r+b");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(junk.data(), 1, junk.size(), file), junk.size());
            std::fclose(file);
        } else {
            testsupport::writeFile(path + ".other", junk);
            fs::rename(path + ".other", path);
        }
        fs::last_write_time(path, written);
        const std::size_t before = requestsFor("/img/fen.jpg");
        EXPECT_GT(visit(), 0);
        EXPECT_EQ(requestsFor("/img/fen.jpg"), before + 1);
        EXPECT_EQ(testsupport::readFile(path), pictureOf(50, 4000));
        EXPECT_EQ(visit(), 0);
    }
    setJpegProgressHookForTests(nullptr);
}

namespace {

// The side of a grey picture whose scans go past the decode-work bound: 65,536 blocks a scan.
constexpr int kHeavySide = 2048;

// The scan at which a kHeavySide picture goes past the bound.
int scansOverTheWorkBound() {
    constexpr uint64_t kBlocks = uint64_t(kHeavySide / 8) * uint64_t(kHeavySide / 8);
    return int(kMaxModPictureBlockPasses / kBlocks) + 1;
}

// A picture of few bytes that the decode-work bound refuses (made once).
const std::string& heavyPicture() {
    static const std::string picture = testsupport::manyScanJpeg(kHeavySide, kHeavySide, scansOverTheWorkBound());
    return picture;
}

} // namespace

// A picture whose scans pass over more blocks than the bound allows is no picture the list
// keeps, however few bytes it takes and though its scans stay within the scan cap: the
// decoder stops at the scan past the bound. Sent, it is not kept; stored by an older version,
// it goes and is fetched again (once: the refusal is remembered). The same picture of fewer
// scans is kept.
TEST_F(ModListLoadTest, APictureOverTheDecodeWorkBoundIsNotKept) {
    constexpr int kSide = kHeavySide;
    const int overScans = scansOverTheWorkBound();
    ASSERT_LE(overScans, kMaxJpegScans);
    const std::string& heavy = heavyPicture();
    const std::string light = testsupport::manyScanJpeg(kSide, kSide, 10);
    ASSERT_LT(heavy.size(), kMaxModPictureBytes);
    setJpegProgressHookForTests(&countDecoderLooks);
    servePicture("heavy.jpg", heavy);
    servePicture("light.jpg", light);
    serveList(modRecord(5, "Heavy", pictureFields("heavy.jpg", 2)) + modRecord(6, "Light", pictureFields("light.jpg", 2)));
    fs::create_directories(base + "/images");
    testsupport::writeFile(base + "/images/5.jpg", heavy); // an older version kept it
    highestScan = 0;
    Lists lists;
    lists.run();
    EXPECT_FALSE(fs::exists(base + "/images/5.jpg"));
    EXPECT_EQ(requestsFor("/img/heavy.jpg"), 1u);
    EXPECT_EQ(highestScan.load(), overScans); // never past the scan that goes over the bound
    EXPECT_EQ(testsupport::readFile(base + "/images/6.jpg"), light);

    Lists nextVisit;
    nextVisit.run();
    EXPECT_FALSE(fs::exists(base + "/images/5.jpg"));
    EXPECT_EQ(requestsFor("/img/heavy.jpg"), 1u);
    EXPECT_EQ(requestsFor("/img/light.jpg"), 1u);
    setJpegProgressHookForTests(nullptr);
}

// A picture the decode-work bound refused is remembered as the list names it (address,
// imgDate, filesize): later visits neither ask for it nor decode anything while the list
// names it so; a change of any of the three asks for it once more, a picture that then
// decodes is kept and forgets the refusal, and a mod the list drops leaves the record.
TEST_F(ModListLoadTest, ARefusedPictureIsNotAskedForAgainWhileTheListNamesItTheSame) {
    setJpegProgressHookForTests(&countDecoderLooks);
    servePicture("heavy.jpg", heavyPicture());
    servePicture("moved.jpg", heavyPicture());
    const auto heavyMod = [&](const std::string& name, int imgDate, int filesize) {
        return modRecord(5, "Heavy", pictureFields(name, imgDate) + "<filesize>" + std::to_string(filesize) + "</filesize>");
    };
    const auto visit = [&] {
        decoderLooks = 0;
        Lists lists;
        lists.run();
        return decoderLooks.load();
    };
    const std::string record = base + "/images/refused.txt";
    const std::string mark = std::string(kRefusedPicturesMark) + "\n";
    serveList(heavyMod("heavy.jpg", 2, 1000) + modRecord(6, "No picture"));
    EXPECT_GT(visit(), 0);
    EXPECT_EQ(requestsFor("/img/heavy.jpg"), 1u);
    EXPECT_EQ(testsupport::readFile(record), mark + "5 2 1000 " + pictureAddress("heavy.jpg") + "\n");
    EXPECT_EQ(visit(), 0);
    EXPECT_EQ(visit(), 0);
    EXPECT_EQ(requestsFor("/img/heavy.jpg"), 1u);

    struct Case {
        const char* name;
        std::string list;
        const char* asked;
        std::string remembered;
    };
    const Case cases[] = {
        {"a new imgDate", heavyMod("heavy.jpg", 3, 1000), "/img/heavy.jpg", "5 3 1000 " + pictureAddress("heavy.jpg")},
        {"a new filesize", heavyMod("heavy.jpg", 3, 2000), "/img/heavy.jpg", "5 3 2000 " + pictureAddress("heavy.jpg")},
        {"a new address", heavyMod("moved.jpg", 3, 2000), "/img/moved.jpg", "5 3 2000 " + pictureAddress("moved.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveList(c.list);
        const std::size_t before = requestsFor(c.asked);
        EXPECT_GT(visit(), 0);
        EXPECT_EQ(requestsFor(c.asked), before + 1);
        EXPECT_EQ(testsupport::readFile(record), mark + c.remembered + "\n");
        EXPECT_EQ(visit(), 0);
        EXPECT_EQ(requestsFor(c.asked), before + 1);
        EXPECT_FALSE(fs::exists(base + "/images/5.jpg"));
    }

    // The server mends the picture and says so: it is kept, and the refusal forgotten.
    servePicture("mended.jpg", pictureOf(30));
    serveList(heavyMod("mended.jpg", 4, 2000));
    visit();
    EXPECT_EQ(testsupport::readFile(base + "/images/5.jpg"), pictureOf(30));
    EXPECT_EQ(testsupport::readFile(record), mark);
    // Refused again, then the mod leaves the list: so does its line.
    serveList(heavyMod("heavy.jpg", 5, 2000));
    visit();
    EXPECT_EQ(testsupport::readFile(record), mark + "5 5 2000 " + pictureAddress("heavy.jpg") + "\n");
    serveList(modRecord(6, "No picture"));
    visit();
    EXPECT_EQ(testsupport::readFile(record), mark);
    setJpegProgressHookForTests(nullptr);
}

// The record is the worker's own file in its own folder: a regular file at its name that is
// damaged (empty, cut in its first line, other bytes, too large) names nothing, and the visit
// that finds it asks for the refused picture once more and writes the record anew, so the
// next visit asks for nothing; a line of the record that is not of its form names nothing
// likewise. A folder, a link, a pipe or a file with a second name at the record's name stays
// as it was, and the refused picture is then asked for at each visit as before.
TEST_F(ModListLoadTest, ADamagedRefusedPicturesRecordIsWrittenAnewAndAnythingElseAtItsNameStays) {
    servePicture("heavy.jpg", heavyPicture());
    serveList(modRecord(5, "Heavy", pictureFields("heavy.jpg", 2) + "<filesize>1000</filesize>"));
    const std::string address = pictureAddress("heavy.jpg");
    const std::string mark = std::string(kRefusedPicturesMark) + "\n";
    const std::string good = mark + "5 2 1000 " + address + "\n";
    const std::string record = base + "/images/refused.txt";
    std::string otherBytes;
    for (int i = 0; i < 300; ++i) otherBytes += char((i * 37 + 11) & 0xff);
    struct Case {
        const char* name;
        std::string text;  // the file at the record's name (kind "file")
        const char* kind;  // "file", "folder", "link" or "hard link" (to a file holding `good`), "pipe"
        bool ours;
    };
    const Case cases[] = {
        {"empty", "", "file", true},
        {"cut in its first line", std::string(kRefusedPicturesMark).substr(0, 12), "file", true},
        {"the mark without its line end", std::string(kRefusedPicturesMark), "file", true},
        {"other bytes", otherBytes, "file", true},
        {"notes", "my notes\n5 2 1000 " + address + "\n", "file", true},
        {"the mark not first", "\n" + good, "file", true},
        {"a record of a later version", std::string(kRefusedPicturesMark) + "0\n5 2 1000 " + address + "\n", "file", true},
        {"larger than the record is ever written", good + std::string(kMaxRefusedPicturesRecordBytes, '#'), "file", true},
        {"three fields", mark + "5 2 " + address + "\n", "file", true},
        {"five fields", mark + "5 2 1000 " + address + " x\n", "file", true},
        {"two blanks", mark + "5 2  1000 " + address + "\n", "file", true},
        {"no http address", mark + "5 2 1000 ftp://127.0.0.1/heavy.jpg\n", "file", true},
        {"id 0", mark + "0 2 1000 " + address + "\n", "file", true},
        {"letters for the date", mark + "5 two 1000 " + address + "\n", "file", true},
        {"a size past the int range", mark + "5 2 4294968296 " + address + "\n", "file", true},
        {"a line cut short", mark + "5 2 1000 " + address, "file", true},
        {"another mod's line", mark + "6 2 1000 " + address + "\n", "file", true},
        {"a folder", "", "folder", false},
        {"a link to a good record", "", "link", false},
        {"a second name of a good record", "", "hard link", false},
        {"a pipe", "", "pipe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(base, ec);
        fs::create_directories(base + "/images");
        const std::string kind = c.kind;
        if (kind == "file") testsupport::writeFile(record, c.text);
        if (kind == "folder") fs::create_directories(record + "/inside");
        if (kind == "link" || kind == "hard link") {
            testsupport::writeFile(base + "/good.txt", good);
            if (kind == "link") fs::create_symlink(base + "/good.txt", record);
            else fs::create_hard_link(base + "/good.txt", record);
        }
        if (kind == "pipe") ASSERT_TRUE(testsupport::makeFifo(record));
        const std::size_t before = requestsFor("/img/heavy.jpg");
        for (int visit = 1; visit <= 2; ++visit) {
            SCOPED_TRACE("visit " + std::to_string(visit));
            Lists lists;
            lists.run();
            // Ours: asked for once more at the visit that finds the record damaged, never after.
            EXPECT_EQ(requestsFor("/img/heavy.jpg"), before + (c.ours ? 1 : std::size_t(visit)));
            if (c.ours) EXPECT_EQ(testsupport::readFile(record), good);
        }
        if (kind == "file" && !c.ours) EXPECT_EQ(testsupport::readFile(record), c.text);
        if (kind == "folder") {
            EXPECT_TRUE(fs::is_directory(record + "/inside"));
            EXPECT_EQ(std::distance(fs::directory_iterator(record), fs::directory_iterator()), 1);
        }
        if (kind == "link") EXPECT_TRUE(fs::is_symlink(record));
        if (kind == "link" || kind == "hard link") {
            EXPECT_EQ(testsupport::readFile(base + "/good.txt"), good);
            EXPECT_EQ(fs::hard_link_count(base + "/good.txt"), kind == "link" ? 1u : 2u);
        }
        if (kind == "pipe") EXPECT_EQ(fs::symlink_status(record).type(), fs::file_type::fifo);
        EXPECT_FALSE(fs::exists(base + "/images/5.jpg"));
    }
}

// A picture too large for the decode memory (a progressive picture keeps every coefficient
// while it is decoded: 5600 x 5600 in colour takes about 90 MiB) is refused by that bound,
// not by the work bounds: whole, it is what the server holds, so it is remembered as those
// are and not asked for at later visits while the list names it the same.
TEST_F(ModListLoadTest, APictureOverTheDecodeMemoryIsNotAskedForAgain) {
    const std::string large = testsupport::progressiveColourJpeg(5600, 5600);
    ASSERT_LT(large.size(), kMaxModPictureBytes);
    {
        // The very bound that refuses it: its size, before any of its scans is read.
        decoderLooks = 0;
        setJpegProgressHookForTests(&countDecoderLooks);
        DecodedPicture picture;
        int errorCode = 0;
        EXPECT_EQ(decodeJpegFitted(reinterpret_cast<const uint8_t*>(large.data()), large.size(), 1, 1,
                                   kMaxModPictureDecodeBytes - large.size(), picture, nullptr,
                                   kMaxModPictureBlockPasses, &errorCode),
                  DecodeStatus::Failed);
        EXPECT_EQ(errorCode, kJpegTooLarge);
        EXPECT_EQ(decoderLooks.load(), 0);
        setJpegProgressHookForTests(nullptr);
    }
    servePicture("large.jpg", large);
    serveList(modRecord(5, "Large", pictureFields("large.jpg", 2) + "<filesize>3000</filesize>"));
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        Lists lists;
        lists.run();
        EXPECT_EQ(requestsFor("/img/large.jpg"), 1u);
        EXPECT_FALSE(fs::exists(base + "/images/5.jpg"));
    }
    EXPECT_EQ(testsupport::readFile(base + "/images/refused.txt"),
              std::string(kRefusedPicturesMark) + "\n5 2 3000 " + pictureAddress("large.jpg") + "\n");
}

// One visit to a long list of large pictures (a server's 5,000 entries of up to 16 MiB each
// once stored gigabytes): what the pictures take on disk stays within their total, here set
// small, the oldest going first; the picture of a mod the list no longer names goes, and a
// file that is no mod's picture stays.
TEST_F(ModListLoadTest, PicturesOnDiskStayWithinTheirTotalOldestOutFirstAndDelistedOnesGo) {
    constexpr uint64_t kTotal = 10000;
    setModPictureDiskBoundForTests(kTotal);
    fs::create_directories(base + "/images");
    testsupport::writeFile(base + "/images/4.jpg", pictureOf(4, 1000));
    testsupport::writeFile(base + "/images/5.jpg", pictureOf(5, 1000));
    testsupport::writeFile(base + "/images/notes.txt", "not a picture of ours");
    // Mod 5's picture is from an earlier visit: older than any fetched now.
    fs::last_write_time(base + "/images/5.jpg", fs::last_write_time(base + "/images/5.jpg") - std::chrono::hours(24));
    std::string records = modRecord(5, "Earlier", pictureFields("p5.jpg", 2));
    for (int id = 10; id < 40; ++id) {
        const std::string name = "p" + std::to_string(id) + ".jpg";
        servePicture(name, pictureOf(id, 3000));
        records += modRecord(id, "Mod " + std::to_string(id), pictureFields(name, 2));
    }
    serveList(records);
    Lists lists;
    lists.run();
    uint64_t stored = 0;
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(base + "/images")) {
        if (entry.path().extension() != ".jpg") continue;
        stored += entry.file_size();
        pictures.push_back(entry.path().filename().string());
    }
    std::sort(pictures.begin(), pictures.end());
    EXPECT_LE(stored, kTotal);
    // Every listed picture was fetched in turn (5's was there); the last ones fetched stay.
    EXPECT_EQ(requestsFor("/img/p10.jpg") + requestsFor("/img/p39.jpg"), 2u);
    EXPECT_EQ(requestsFor("/img/p5.jpg"), 0u);
    EXPECT_EQ(pictures, (std::vector<std::string>{"37.jpg", "38.jpg", "39.jpg"}));
    EXPECT_EQ(testsupport::readFile(base + "/images/notes.txt"), "not a picture of ours");
}

TEST_F(ModListLoadTest, OfflineTheNextStartShowsTheCachedModsAndPictures) {
    servePicture("fen.jpg", pictureOf(77));
    serveList(modRecord(5, "Fen", pictureFields("fen.jpg", 2)) + listRecord("<news>true</news><id>3</id><name>Patch</name>"));
    {
        Lists lists;
        lists.run();
    }
    const std::size_t requests = server.requests().size();
    ASSERT_EQ(requests, 2u);

    // No web server at all: nothing is requested, the cache still merges.
    unsetenv("TALLOWFEN_WEB_SERVER");
    Lists offline;
    offline.run();
    EXPECT_EQ(offline.records(), (std::vector<std::string>{"mods:5:Fen", "news:3:Patch"}));
    ModInfo* fen = offline.find(offline.mods, 5);
    ASSERT_NE(fen, nullptr);
    EXPECT_EQ(testsupport::readFile(fen->picturePath), pictureOf(77));
    EXPECT_EQ(server.requests().size(), requests);

    // A server that refuses: the same.
    setenv("TALLOWFEN_WEB_SERVER", server.refusedBase().c_str(), 1);
    Lists refused;
    refused.run();
    EXPECT_EQ(refused.records(), (std::vector<std::string>{"mods:5:Fen", "news:3:Patch"}));
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(ModListLoadTest, DestroyingTheLauncherCancelsAStalledRequestAndJoinsEveryThread) {
    const auto threads = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
        return count;
    };
    fs::create_directories(base);
    testsupport::writeFile(base + "/mods.txt", modRecord(5, "Fen"));
    serveList(modRecord(6, "Never arrives"), 200, "slow"); // held back for 120 s
    // A stalled transfer is not abandoned for an hour: only the stop can end it in time.
    platform::setHttpTimeoutsForTests(0, 3600);
    getOptions().modsEnabled = true;
    const std::size_t threadsBefore = threads();
    auto* launcher = new ModScreen();
    ASSERT_NE(launcher->modListThread, nullptr);
    launcher->startModListThread();
    server.waitForRequests(1);
    {
        std::lock_guard<std::mutex> lock(launcher->modListMutex);
        ASSERT_EQ(launcher->mods.size(), 2u); // the cache merged before the request
    }
    delete launcher;
    // The answer is still held back: the destructor did not wait for it.
    EXPECT_EQ(server.slowAnswerEnd(), "");
    EXPECT_EQ(threads(), threadsBefore);
    getOptions().modsEnabled = false;
    EXPECT_EQ(testsupport::readFile(base + "/mods.txt"), modRecord(5, "Fen"));
}
