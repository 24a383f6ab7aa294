/*
 * Tests a key-value store that keeps each registry-style key in its own text file under the config
 * folder, with one "n name=number" or "s name=text" line per value and percent escapes. Most tests
 * get their key through freshKey, which deletes the key's file and reloads the store so nothing
 * parsed earlier survives. Tests that plant a file by hand call reloadRegistryFiles themselves
 * before building a key. The safe write's test hooks, a forced-failure switch and a sync counter,
 * let tests show that a failed or unchanged write leaves the file byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/RegistryStore.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "support/TempFolder.h"

namespace {

using platform::RegistryKey;

// Builds the path the store is expected to use, so tests can delete or plant a key's file without
// a RegistryKey; it dereferences configFolder's result and so needs a config folder to exist.
std::string configFile(const std::string& keyPath) {
    return *platform::configFolder() + "/Tallowfen/" + platform::registryFileName(keyPath);
}

// A key whose file starts out missing (tests may run repeatedly in one test HOME).
RegistryKey freshKey(const std::string& keyPath) {
    std::filesystem::remove_all(configFile(keyPath));
    // A plain ".tmp" beside the file is removed as well, so the folder test's check that none
    // appears starts from nothing.
    std::filesystem::remove_all(configFile(keyPath) + ".tmp");
    platform::reloadRegistryFiles(); // the store keeps what it parsed
    return RegistryKey(keyPath);
}

TEST(RegistryStoreTest, FileNameAndPlace) {
    // Backslashes and slashes both become underscores before ".reg" is added, so "a/../b" stays a
    // single name inside the Tallowfen folder.
    EXPECT_EQ(platform::registryFileName("Software\\Tallowfen\\keys"), "Software_Tallowfen_keys.reg");
    EXPECT_EQ(platform::registryFileName("Software\\Tallowfen"), "Software_Tallowfen.reg");
    EXPECT_EQ(platform::registryFileName("a/../b"), "a_.._b.reg");
    RegistryKey key("Software\\Tallowfen\\keys");
    EXPECT_EQ(key.filePath(), *platform::configFolder() + "/Tallowfen/Software_Tallowfen_keys.reg");
}

TEST(RegistryStoreTest, WritesTheDocumentedLines) {
    RegistryKey key = freshKey("Test\\Format");
    ASSERT_TRUE(key.writeNumber("volume", -1));
    ASSERT_TRUE(key.writeText("na=me", "a=b%\n\x01\xE9"));
    // Worked through: '=' in the name becomes %3D, while in the text only the first '=' splits, so
    // "a=b" stays. '%' becomes %25, the newline %0A and byte 01 %01, and the high byte E9 passes
    // through raw.
    EXPECT_EQ(testsupport::readFile(key.filePath()), "n volume=-1\ns na%3Dme=a=b%25%0A%01\xE9\n");
}

TEST(RegistryStoreTest, RoundTripsNumbersAndTextsUnderAnyName) {
    RegistryKey key = freshKey("Test\\RoundTrip");
    std::string everyByte;
    // Holds bytes 0 to 255 once each, so every control byte, NUL and high byte must survive the
    // escapes.
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    const std::vector<std::string> names = {
        "plain", "a=b", "==", "]", "[section]", "/", "..", "../../etc/passwd", "%", "%41", "100%",
        "line\nbreak", "cr\r\nlf", "x\nn injected=5", std::string("nul\0name", 8), "  spaced  ", "\xC3\xA4", ""};
    const std::vector<int32_t> numbers = {0, 1, -1, 42, INT32_MAX, INT32_MIN, 1000000};
    const std::vector<std::string> texts = {"", "text", everyByte, "a=b=c", "%41", "\n", "s x=1\nn y=2"};

    // The 18 names cycle through the 7 numbers and 7 texts; for example, name 9 ("%41") gets
    // numbers[2] = -1 and texts[2] = everyByte.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The "#n" and "#s" suffixes keep each name's number and text apart, since writing the
        // other type under one name replaces the value.
        ASSERT_TRUE(key.writeNumber(names[i] + "#n", numbers[i % numbers.size()]));
        ASSERT_TRUE(key.writeText(names[i] + "#s", texts[i % texts.size()]));
    }
    // A second key object reads the file afresh.
    RegistryKey again("Test\\RoundTrip");
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again.readNumber(names[i] + "#n"), numbers[i % numbers.size()]);
        EXPECT_EQ(again.readText(names[i] + "#s"), texts[i % texts.size()]);
    }
    // Name 13 and the last text carry "\nn injected=5" and "\nn y=2"; unescaped, these would have
    // become lines of their own.
    EXPECT_EQ(again.readNumber("injected"), std::nullopt);
    EXPECT_EQ(again.readNumber("y"), std::nullopt);
    // 18 names times two types gives 36 values; the empty name and the name holding a NUL count
    // like any other.
    EXPECT_EQ(again.valueNames().size(), names.size() * 2);

    // One line per value: no name or text added a line.
    const std::string content = testsupport::readFile(again.filePath());
    EXPECT_EQ(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')), names.size() * 2);
}

TEST(RegistryStoreTest, NamesIgnoreAsciiCaseAndTypesStayApart) {
    RegistryKey key = freshKey("Test\\Case");
    ASSERT_TRUE(key.writeNumber("MusicVolume", 80));
    EXPECT_EQ(key.readNumber("musicvolume"), 80);
    EXPECT_EQ(key.readNumber("MUSICVOLUME"), 80);
    ASSERT_TRUE(key.writeNumber("MUSICvolume", 60));
    // A write under another spelling keeps the spelling first written and adds no second name.
    EXPECT_EQ(key.valueNames(), std::vector<std::string>{"MusicVolume"});
    EXPECT_EQ(key.readNumber("MusicVolume"), 60);

    // The other type reads as missing; writing the other type replaces the value.
    EXPECT_EQ(key.readText("MusicVolume"), std::nullopt);
    ASSERT_TRUE(key.writeText("musicVolume", "loud"));
    EXPECT_EQ(key.readNumber("MusicVolume"), std::nullopt);
    EXPECT_EQ(key.readText("MusicVolume"), "loud");

    // Only ASCII letters fold.
    ASSERT_TRUE(key.writeNumber("\xC3\xA4", 1));
    EXPECT_EQ(key.readNumber("\xC3\x84"), std::nullopt);

    EXPECT_TRUE(key.deleteValue("MUSICVOLUME"));
    EXPECT_EQ(key.readText("MusicVolume"), std::nullopt);
    // Deleting a name that is not there still reports success.
    EXPECT_TRUE(key.deleteValue("never there"));
    EXPECT_EQ(key.readNumber("\xC3\xA4"), 1);
}

TEST(RegistryStoreTest, AMissingFileIsAnEmptyKey) {
    RegistryKey key = freshKey("Test\\Missing");
    EXPECT_FALSE(testsupport::fileExists(key.filePath()));
    EXPECT_EQ(key.readNumber("anything"), std::nullopt);
    EXPECT_TRUE(key.valueNames().empty());
    EXPECT_TRUE(key.deleteValue("anything"));
    // Deleting from a missing file succeeds without creating the file.
    EXPECT_FALSE(testsupport::fileExists(key.filePath()));
}

// A run killed while it wrote a key's file left the safe write's temporary file beside it:
// the key's first use in the next run removes it; another key's stays until that key is used.
TEST(RegistryStoreTest, AKilledWritesTemporaryFileGoesAtTheKeysFirstUse) {
    RegistryKey key = freshKey("Test\\Killed");
    ASSERT_TRUE(key.writeNumber("kept", 5));
    RegistryKey other = freshKey("Test\\KilledOther");
    ASSERT_TRUE(other.writeNumber("kept", 6));
    // Plants the temporary file a killed write of this path would leave, holding half a line.
    const std::string left = testsupport::leaveKilledSafeWrite(key.filePath(), "n kept=");
    const std::string otherLeft = testsupport::leaveKilledSafeWrite(other.filePath(), "n kept=");
    platform::reloadRegistryFiles(); // as the next run starts
    // The half-written temporary is never read: the key still sees the 5 from its real file.
    EXPECT_EQ(RegistryKey("Test\\Killed").readNumber("kept"), 5);
    EXPECT_FALSE(testsupport::fileExists(left));
    EXPECT_TRUE(testsupport::fileExists(otherLeft));
    EXPECT_EQ(RegistryKey("Test\\KilledOther").readNumber("kept"), 6);
    EXPECT_FALSE(testsupport::fileExists(otherLeft));
}

TEST(RegistryStoreTest, ADamagedLineLosesOnlyItself) {
    const std::string path = configFile("Test\\Damaged");
    // Each middle line breaks one rule: trailing junk, 2147483648 and -2147483649 one past the
    // int32 range, an empty number, the unknown type x, no '=', a cut escape, non-hex digits, a
    // raw 01 byte, no blank after the type, and an empty line. The last line parses without a
    // final break.
    testsupport::writeFile(path,
                           "n first=1\n"
                           "n bad number=12x\n"
                           "n too big=2147483648\n"
                           "n too small=-2147483649\n"
                           "n empty number=\n"
                           "x unknown type=1\n"
                           "s no equals sign\n"
                           "s broken escape=%4\n"
                           "s bad escape=%ZZ\n"
                           "s raw control=a\x01" "b\n"
                           "s%20=no blank after type\n"
                           "\n"
                           "s second=two\n"
                           "n last=-7");  // no final line break
    platform::reloadRegistryFiles();
    RegistryKey key("Test\\Damaged");
    // Names come back in file order; the "s%20" line yields nothing.
    EXPECT_EQ(key.valueNames(), (std::vector<std::string>{"first", "second", "last"}));
    EXPECT_EQ(key.readNumber("first"), 1);
    EXPECT_EQ(key.readText("second"), "two");
    EXPECT_EQ(key.readNumber("last"), -7);
    for (const char* name : {"bad number", "too big", "too small", "empty number", "unknown type",
                             "broken escape", "bad escape", "raw control"}) {
        EXPECT_EQ(key.readNumber(name), std::nullopt) << name;
        EXPECT_EQ(key.readText(name), std::nullopt) << name;
    }

    // A change keeps every good value.
    ASSERT_TRUE(key.writeNumber("third", 3));
    RegistryKey again("Test\\Damaged");
    // The new value goes after the good values that were read.
    EXPECT_EQ(again.valueNames(), (std::vector<std::string>{"first", "second", "last", "third"}));
    EXPECT_EQ(again.readNumber("last"), -7);
}

TEST(RegistryStoreTest, AnUnchangedValueWritesNothingAndAFailedWriteStoresNothing) {
    RegistryKey key = freshKey("Test\\Unchanged");
    ASSERT_TRUE(key.writeNumber("number", 5));
    ASSERT_TRUE(key.writeText("text", "abc"));
    // From here every real write fails.
    platform::setSafeWritesFailForTests(true);
    const std::string before = testsupport::readFile(key.filePath());

    // An equal value under another spelling, or an equal text, returns true without writing,
    // because the failing hook would otherwise make it return false.
    EXPECT_TRUE(key.writeNumber("NUMBER", 5));
    EXPECT_TRUE(key.writeText("text", "abc"));
    EXPECT_FALSE(key.writeNumber("number", 6));
    EXPECT_FALSE(key.writeText("text", "abd"));
    EXPECT_FALSE(key.writeNumber("text", 1));  // a type change is a change
    // Deleting an existing value needs a write, so it fails too.
    EXPECT_FALSE(key.deleteValue("number"));
    // Failed writes also leave the values held in memory unchanged.
    EXPECT_EQ(key.readNumber("number"), 5);
    EXPECT_EQ(key.readText("text"), "abc");
    platform::setSafeWritesFailForTests(false);
    EXPECT_EQ(testsupport::readFile(key.filePath()), before);
}

// A batch is one write of the file: every value stored in its order, or none.
TEST(RegistryStoreTest, ABatchIsStoredWholeOrNotAtAll) {
    RegistryKey key = freshKey("Test\\Batch");
    ASSERT_TRUE(key.writeNumber("kept", 1));
    const uint64_t syncs = platform::safeWriteSyncsForTests();
    // "KEPT" updates "kept" in place under its first spelling, "a" given twice ends at 4, and new
    // names follow in first-appearance order, giving kept=3, a=4, b=two.
    ASSERT_TRUE(key.writeValues({{"a", 2, {}}, {"b", std::nullopt, "two"}, {"KEPT", 3, {}}, {"a", 4, {}}}));
    EXPECT_EQ(platform::safeWriteSyncsForTests() - syncs, 2u); // one file, then its folder
    EXPECT_EQ(testsupport::readFile(key.filePath()), "n kept=3\nn a=4\ns b=two\n");
    // Unchanged values write nothing.
    EXPECT_TRUE(key.writeValues({{"a", 4, {}}, {"b", std::nullopt, "two"}}));
    // The counter is still 2, so the unchanged batch wrote nothing.
    EXPECT_EQ(platform::safeWriteSyncsForTests() - syncs, 2u);

    const std::string before = testsupport::readFile(key.filePath());
    platform::setSafeWritesFailForTests(true);
    // One value changes and one is new; under the failure neither is stored, in memory or on disk.
    EXPECT_FALSE(key.writeValues({{"a", 5, {}}, {"c", 6, {}}}));
    platform::setSafeWritesFailForTests(false);
    EXPECT_EQ(key.readNumber("a"), 4);
    EXPECT_FALSE(key.readNumber("c").has_value());
    EXPECT_EQ(testsupport::readFile(key.filePath()), before);
}

TEST(RegistryStoreTest, WithoutAConfigFolderNothingIsStored) {
    const std::string home = std::getenv("HOME");
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    // The key is built while both variables are unset, and they are restored before any check; the
    // empty filePath shows the key keeps the path it found at construction.
    RegistryKey key("Test\\Nowhere");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_TRUE(key.filePath().empty());
    EXPECT_FALSE(key.writeNumber("a", 1));
    EXPECT_EQ(key.readNumber("a"), std::nullopt);
}

TEST(RegistryStoreTest, AnUnreadableFileIsNotOverwritten) {
    // The key's file is a folder: reads find nothing, writes fail and leave it alone.
    RegistryKey key = freshKey("Test\\Folder");
    // Makes the key's file path a non-empty folder, which no rename can replace.
    std::filesystem::create_directories(key.filePath() + "/inside");
    EXPECT_EQ(key.readNumber("a"), std::nullopt);
    EXPECT_FALSE(key.writeNumber("a", 1));
    EXPECT_TRUE(std::filesystem::is_directory(key.filePath() + "/inside"));
    EXPECT_FALSE(testsupport::fileExists(key.filePath() + ".tmp"));
}

TEST(RegistryStoreTest, TwoThreadsLoseNothing) {
    constexpr int perThread = 50;
    // Each thread uses its own RegistryKey on the same key with a distinct prefix, so any value
    // lost in the other thread's interleaved rewrites shows up as missing.
    auto writer = [](const std::string& prefix) {
        RegistryKey key("Test\\Threads");
        for (int i = 0; i < perThread; ++i) {
            ASSERT_TRUE(key.writeNumber(prefix + std::to_string(i), i));
            ASSERT_TRUE(key.writeText(prefix + "text" + std::to_string(i), std::to_string(-i)));
        }
    };
    // Only the clearing and reload matter here; the returned key is dropped.
    freshKey("Test\\Threads");
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    RegistryKey key("Test\\Threads");
    // Two threads times 50 numbers and 50 texts gives 200 values.
    EXPECT_EQ(key.valueNames().size(), static_cast<std::size_t>(perThread * 4));
    for (int i = 0; i < perThread; ++i) {
        EXPECT_EQ(key.readNumber("a" + std::to_string(i)), i);
        EXPECT_EQ(key.readNumber("b" + std::to_string(i)), i);
        EXPECT_EQ(key.readText("atext" + std::to_string(i)), std::to_string(-i));
        EXPECT_EQ(key.readText("btext" + std::to_string(i)), std::to_string(-i));
    }
}

} // namespace
