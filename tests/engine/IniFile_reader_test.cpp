/*
 * Tests IniFile's reading and writing against small files written into a temporary folder. They
 * cover the getters for strings, floats, longs, booleans, hex values and comma lists, and the
 * defaults they return for a missing key, section or file. They also cover the warning a repeated
 * key raises, and the writers that replace, append or refuse a setting. The fixture turns
 * developer mode on and sends the error box to a vector, so each test can compare the exact report
 * text. Writer tests read the file back byte for byte to check line order and line endings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "support/TempFolder.h"

namespace {

// Filled by captureBox and cleared in SetUp and between steps, so each comparison sees only the
// reports of its own calls.
std::vector<std::string> reported;

void captureBox(const std::string& message) {
    reported.push_back(message);
}

// Developer-only reports are shown (developer mode on) and captured instead of a box.
class IniFileTest : public ::testing::Test {
protected:
    // Developer mode has to answer true for the repeated-key warning to reach the box handler at
    // all; WarningIsDroppedOutsideDeveloperMode clears the query and expects no report.
    void SetUp() override {
        reported.clear();
        errorhooks::setDeveloperModeQuery([] { return true; });
        errorhooks::setErrorBoxHandler(&captureBox);
        folder = testsupport::makeTempFolder("ini-");
    }
    // Both hooks go back to null so later tests do not push into reported after this fixture is
    // gone.
    void TearDown() override {
        errorhooks::setErrorBoxHandler(nullptr);
        errorhooks::setDeveloperModeQuery(nullptr);
    }
    // Every call writes to the same test.ini and opens it, so only the last loaded text is on
    // disk.
    IniFile load(const std::string& text) {
        const std::string path = folder + "/test.ini";
        testsupport::writeFile(path, text);
        return IniFile::open(path);
    }
    std::string folder;
};

// Section b repeats size and count, a holds an escaped newline, a lone backslash and an empty
// value, and the sections come in the order b, a, c, which getSections must keep.
const char* kSample =
    "[b]\n"
    "size=1.5\n"
    "size=7\n"
    "count=4\n"
    "count=9\n"
    "[a]\n"
    "Name=Hello\\nWorld\n"
    "other=back\\slash\n"
    "empty=\n"
    "[c]\n"
    "x=1\n";

// For a repeated key the first value wins (1.5, 4). getFloat, getString, getHex, getIntList and
// getStringList each report the repetition once, getLong and getBool stay silent, and getAllValues
// returns every value in file order.
TEST_F(IniFileTest, RepeatedKeyWarnsOnlyFromMarkedGetters) {
    IniFile ini = load(kSample);
    EXPECT_DOUBLE_EQ(ini.getFloat("b", "size", 0.0f), 1.5);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Info Handler: Warning: " + folder + "/test.ini\nSection: b contains multiple settings for: size\n");

    reported.clear();
    EXPECT_EQ(ini.getLong("b", "count", 0), 4);
    EXPECT_EQ(ini.getBool("b", "count", true), true); // "4" is no boolean: the default
    EXPECT_TRUE(reported.empty());

    EXPECT_EQ(ini.getString("b", "count", ""), "4");
    EXPECT_EQ(ini.getHex("b", "count", 0), 4u);
    EXPECT_EQ(ini.getIntList("b", "count", {}), std::vector<int32_t>{4});
    EXPECT_EQ(ini.getStringList("b", "count", {}), std::vector<std::string>{"4"});
    EXPECT_EQ(reported.size(), 4u);
    EXPECT_EQ(ini.getAllValues("b", "count"), (std::vector<std::string>{"4", "9"}));
}

// A loader reads a section through its view: every getter gives what the file's getter of
// the same name gives, with the same reports, for present, repeated, broken and missing keys
// and for a missing section.
TEST_F(IniFileTest, SectionViewReadsAsTheFileGetters) {
    // Section d adds a hex value, a list with a non-number, "off", a 0x number and digits with
    // trailing letters, so each getter meets values it parses, rejects or half-reads.
    IniFile ini = load(std::string(kSample) + "[d]\nhex=ff\nlist=1, 2,x\nflag=off\nlong=0x1F\nbad=12z\n");
    const char* keys[] = {"size", "count", "Name", "other", "empty", "x", "hex", "list", "flag", "long", "bad", "none"};
    // "B" checks that the view matches section names ignoring case, and "missing" checks a view
    // over an absent section, whose exists() is false.
    for (const char* section : {"a", "B", "c", "d", "missing"}) {
        const IniSection view = ini.section(section);
        EXPECT_EQ(view.exists(), std::string(section) != "missing");
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(section) + "/" + key);
            reported.clear();
            const std::string fromFile = ini.getString(section, key, "def");
            const double floatFromFile = ini.getFloat(section, key, 0.3f);
            const int32_t longFromFile = ini.getLong(section, key, -7);
            const bool boolFromFile = ini.getBool(section, key, true);
            const uint32_t hexFromFile = ini.getHex(section, key, 5u);
            const std::vector<int32_t> intsFromFile = ini.getIntList(section, key, {4});
            const std::vector<std::string> textsFromFile = ini.getStringList(section, key, {"q"});
            // The file getters' reports are saved before the view repeats the same calls, so the
            // last check compares both the values and each warning's text and order.
            const std::vector<std::string> fileReports = reported;
            reported.clear();
            EXPECT_EQ(view.getString(key, "def"), fromFile);
            EXPECT_EQ(view.getFloat(key, 0.3f), floatFromFile);
            EXPECT_EQ(view.getLong(key, -7), longFromFile);
            EXPECT_EQ(view.getBool(key, true), boolFromFile);
            EXPECT_EQ(view.getHex(key, 5u), hexFromFile);
            EXPECT_EQ(view.getIntList(key, {4}), intsFromFile);
            EXPECT_EQ(view.getStringList(key, {"q"}), textsFromFile);
            EXPECT_EQ(reported, fileReports);
        }
    }
}

// A float default reads back as its text "%f" would: rounded to six decimals, exactly.
TEST_F(IniFileTest, FloatDefaultReadsAsItsPrintedText) {
    IniFile ini = load("[s]\n");
    // Prints the float widened to double with "%f" and parses it back, which is the exact double a
    // default must become; 0.3f, about 0.30000001192, prints as 0.300000 and reads back as the
    // double 0.3.
    auto printed = [](float value) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
        return std::strtod(buffer, nullptr);
    };
    // Hand-picked values: both zeros, values near half a millionth that round at the sixth
    // decimal, the float extremes, a value past 2^33 with a half, and the smallest normal float.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.1f, 0.3f, -2.5f, 1e-7f, -4e-7f, 5e-7f, 0.0000005f,
        0.0000015f, 0.0000025f, 123456.789f, 3.4e38f, -3.4e38f, 1e10f, 8589934592.5f, 1.17549435e-38f};
    std::mt19937 generator(47);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns reach every exponent; only finite results are kept.
        const uint32_t bits = generator();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) values.push_back(value);
    }
    for (int i = 0; i < 100000; ++i)
        values.push_back(static_cast<float>(static_cast<int32_t>(generator() % 20000000) - 10000000) / 1e6f);
    for (float value : values) {
        const double expected = printed(value);
        const double got = ini.getFloat("s", "missing", value);
        // memcmp compares bit patterns, so -0.0f must come back as -0.0 and not merely as
        // something equal to 0.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << value;
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(IniFileTest, WarningIsDroppedOutsideDeveloperMode) {
    errorhooks::setDeveloperModeQuery(nullptr);
    IniFile ini = load(kSample);
    EXPECT_DOUBLE_EQ(ini.getFloat("b", "size", 0.0f), 1.5);
    EXPECT_TRUE(reported.empty());
}

// Names match ignoring case. "\n" as text becomes a newline in a value and in a default, while a
// backslash before any other letter stays. An empty value is returned as empty, not replaced by
// the default.
TEST_F(IniFileTest, NamesMatchIgnoringCaseAndOrderIsFileOrder) {
    IniFile ini = load(kSample);
    EXPECT_EQ(ini.getString("A", "NAME", "none"), "Hello\nWorld");
    EXPECT_EQ(ini.getString("a", "other", ""), "back\\slash");
    EXPECT_EQ(ini.getString("a", "empty", "dflt"), "");
    EXPECT_EQ(ini.getString("a", "missing", "x\\ny"), "x\ny");
    EXPECT_EQ(ini.getSections(), (std::vector<std::string>{"b", "a", "c"}));
    // getKeys lists each repeated key once, in the order of its first line.
    EXPECT_EQ(ini.getKeys("b"), (std::vector<std::string>{"size", "count"}));
    EXPECT_TRUE(ini.getKeys("nope").empty());
    EXPECT_TRUE(ini.getAllValues("a", "nope").empty());
}

// getFloat reads a leading number and gives 0 for text or an empty value, never the default.
// getLong takes a sign and 0x hex, but falls back to the default for trailing letters, an empty
// value or a bare 0x. It clamps 99999999999 to INT32_MAX.
TEST_F(IniFileTest, NumberGettersFollowTheirRules) {
    IniFile ini = load(
        "[s]\n"
        "f1=2.5abc\nf2=abc\nf3=\n"
        "l1=0x1F\nl2=12abc\nl3=\nl4=-42\nl5=0x\nl6=99999999999\n"
        "h1=ff\nh2=0x10\nh3=zz\nh4=\n"
        "b1=Yes\nb2=on\nb3=OFF\nb4=0\nb5=maybe\nb6=\nb7=o\n");
    EXPECT_DOUBLE_EQ(ini.getFloat("s", "f1", 9.0f), 2.5);
    EXPECT_DOUBLE_EQ(ini.getFloat("s", "f2", 9.0f), 0.0);
    EXPECT_DOUBLE_EQ(ini.getFloat("s", "f3", 9.0f), 0.0);
    // The default passes through "%f": the float nearest -9.82 becomes the double -9.82.
    EXPECT_EQ(ini.getFloat("s", "missing", -9.82f), -9.82);

    EXPECT_EQ(ini.getLong("s", "l1", 7), 31);
    EXPECT_EQ(ini.getLong("s", "l2", 7), 7);
    EXPECT_EQ(ini.getLong("s", "l3", 7), 7);
    EXPECT_EQ(ini.getLong("s", "l4", 7), -42);
    EXPECT_EQ(ini.getLong("s", "l5", 7), 7);
    EXPECT_EQ(ini.getLong("s", "l6", 7), INT32_MAX);
    EXPECT_EQ(ini.getLong("s", "missing", 7), 7);

    // getHex reads with or without 0x and gives 0 for an unreadable or empty value; only a missing
    // key yields the default.
    EXPECT_EQ(ini.getHex("s", "h1", 5), 0xFFu);
    EXPECT_EQ(ini.getHex("s", "h2", 5), 0x10u);
    EXPECT_EQ(ini.getHex("s", "h3", 5), 0u);
    EXPECT_EQ(ini.getHex("s", "h4", 5), 0u);
    EXPECT_EQ(ini.getHex("s", "missing", 5), 5u);

    // Yes and on read true and OFF and 0 read false, ignoring case. Anything else, including "o"
    // and an empty value, gives the default, so every key is read with both defaults.
    const struct {
        const char* key;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    } bools[] = {{"b1", true, true}, {"b2", true, true}, {"b3", false, false}, {"b4", false, false},
        {"b5", false, true}, {"b6", false, true}, {"b7", false, true}, {"missing", false, true}};
    for (const auto& c : bools) {
        EXPECT_EQ(ini.getBool("s", c.key, false), c.whenDefaultFalse) << c.key;
        EXPECT_EQ(ini.getBool("s", c.key, true), c.whenDefaultTrue) << c.key;
    }
}

// Entries are split at commas and trimmed of spaces but not tabs, and a trailing comma adds no
// entry. An empty entry reads as 0, and "12abc" reads as 12, unlike getLong. An empty value gives
// an empty list, not the default.
TEST_F(IniFileTest, ListsSplitAtCommasAndTrim) {
    IniFile ini = load("[s]\nl=1, 2,,3\nt=a ,\tb,\nempty=\nx=12abc,abc\n");
    EXPECT_EQ(ini.getIntList("s", "l", {9}), (std::vector<int32_t>{1, 2, 0, 3}));
    EXPECT_EQ(ini.getStringList("s", "l", {}), (std::vector<std::string>{"1", "2", "", "3"}));
    EXPECT_EQ(ini.getStringList("s", "t", {}), (std::vector<std::string>{"a", "\tb"}));
    EXPECT_TRUE(ini.getIntList("s", "empty", {9}).empty());
    EXPECT_EQ(ini.getIntList("s", "x", {}), (std::vector<int32_t>{12, 0}));
    EXPECT_EQ(ini.getIntList("s", "missing", {9, 8}), (std::vector<int32_t>{9, 8}));
    EXPECT_EQ(ini.getStringList("s", "missing", {"d"}), std::vector<std::string>{"d"});
}

// Opening a missing file or a folder keeps the file name and makes every getter return its
// default; close also empties the name.
TEST_F(IniFileTest, UnreadableFileGivesDefaults) {
    testsupport::writeFile(folder + "/dir/inner.txt", "x");
    for (const std::string& path : {folder + "/missing.ini", folder + "/dir"}) {
        IniFile ini = IniFile::open(path);
        EXPECT_EQ(ini.fileName(), path);
        EXPECT_EQ(ini.getString("s", "k", "d"), "d");
        EXPECT_EQ(ini.getLong("s", "k", 3), 3);
        EXPECT_TRUE(ini.getSections().empty());
    }
    IniFile ini = load("[s]\nk=v\n");
    ini.close();
    EXPECT_EQ(ini.fileName(), "");
    EXPECT_EQ(ini.getString("s", "k", "d"), "d");
}

// A key is matched ignoring case and only its first line is rewritten, in the caller's spelling
// (SPEED). A new key goes after the section's last setting, before the blank line, and a new
// section goes at the end. Added lines use the file's CRLF endings, the last line gains one,
// floats are written with "%f", and writeIniBool writes removeIfOutsideCamera.
TEST_F(IniFileTest, WritersReplaceAppendAndKeepOtherLines) {
    const std::string path = folder + "/w.ini";
    testsupport::writeFile(path,
        "; top comment\r\n"
        "[Particle]\r\n"
        "; keep me\r\n"
        "Speed=1\r\n"
        "speed=2\r\n"
        "\r\n"
        "[Other]\r\n"
        "a=b");
    EXPECT_TRUE(writeIniInt(path, "particle", "SPEED", -5));
    EXPECT_TRUE(writeIniFloat(path, "Particle", "size", 0.5f));
    EXPECT_TRUE(writeIniBool(path, "Other", true));
    EXPECT_TRUE(writeIniString(path, "New", "name", "a value; with = signs"));
    EXPECT_EQ(testsupport::readFile(path),
        "; top comment\r\n"
        "[Particle]\r\n"
        "; keep me\r\n"
        "SPEED=-5\r\n"
        "speed=2\r\n"
        "size=0.500000\r\n"
        "\r\n"
        "[Other]\r\n"
        "a=b\r\n"
        "removeIfOutsideCamera=true\r\n"
        "[New]\r\n"
        "name=a value; with = signs\r\n");

    IniFile ini = IniFile::open(path);
    EXPECT_EQ(ini.getLong("Particle", "speed", 0), -5);
    EXPECT_DOUBLE_EQ(ini.getFloat("particle", "Size", 0.0f), 0.5);
    EXPECT_TRUE(ini.getBool("other", "removeifoutsidecamera", false));
    EXPECT_EQ(ini.getString("new", "name", ""), "a value; with = signs");
}

// A missing file is created with LF endings, and the second write joins the section the first one
// made.
TEST_F(IniFileTest, WriterCreatesAMissingFile) {
    const std::string path = folder + "/fresh.ini";
    EXPECT_TRUE(writeIniString(path, "Flags", "done", "1"));
    EXPECT_TRUE(writeIniInt(path, "Flags", "count", 3));
    EXPECT_EQ(testsupport::readFile(path), "[Flags]\ndone=1\ncount=3\n");
}

// Brackets, '=' or ';' in a name, line breaks anywhere and empty names make the writer return
// false before touching the file.
TEST_F(IniFileTest, RefusedOrFailedWritesChangeNothing) {
    const std::string path = folder + "/keep.ini";
    const std::string original = "[s]\nk=v\n";
    testsupport::writeFile(path, original);
    const struct {
        std::string section, key, value;
    } refused[] = {{"a[b", "k", "v"}, {"s", "k]", "v"}, {"s", "k=x", "v"}, {"s;", "k", "v"}, {"s\r", "k", "v"},
        {"s", "k\n", "v"}, {"", "k", "v"}, {"s", "", "v"}, {"s", "k", "line\nbreak"}, {"s", "k", "cr\r"}};
    for (const auto& c : refused) {
        EXPECT_FALSE(writeIniString(path, c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_EQ(testsupport::readFile(path), original);
    }
    // A folder where the file should be, and a path under a regular file.
    testsupport::writeFile(folder + "/sub/x.txt", "x");
    // A folder in place of the file, and a path under a regular file, both fail and leave keep.ini
    // as it was.
    EXPECT_FALSE(writeIniInt(folder + "/sub", "s", "k", 1));
    EXPECT_FALSE(writeIniInt(path + "/under.ini", "s", "k", 1));
    EXPECT_EQ(testsupport::readFile(path), original);
}

} // namespace
