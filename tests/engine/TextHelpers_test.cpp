/*
 * These tests cover the engine's text helpers: splitting, trimming, replacing, prefix, suffix and
 * case-insensitive comparison, number checks and formatting, turning UTF-8 into wide text, taking
 * the file name from a path, and reading trimmed lines from a file. The cases focus on edges:
 * empty input, repeated or trailing delimiters, replacements that would match again, bytes that
 * are not valid UTF-8, and buffers too short for a line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/TextHelpers.h"
#include "support/TempFolder.h"

namespace {

TEST(TextHelpers, SplitString) {
    const struct {
        std::string text, delimiter;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {",", ",", {""}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {"x--y--", "--", {"x", "y"}},
    };
    for (const auto& c : cases) {
        // The vector starts with "kept" to show that splitString appends to what is there rather
        // than clearing it. The cases show that a trailing delimiter adds no empty last piece and
        // that empty text adds nothing.
        std::vector<std::string> pieces{"kept"};
        splitString(pieces, c.text, c.delimiter);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;
    }
}

TEST(TextHelpers, TrimReplaceAndCompare) {
    EXPECT_EQ(trim("  a b \r\n", " \r\n"), "a b");
    EXPECT_EQ(trim("   ", " "), "");
    EXPECT_EQ(trim("", " "), "");
    // Only the characters listed are trimmed; a tab is not in " ", so it stays.
    EXPECT_EQ(trim("\tx\t", " "), "\tx\t");

    EXPECT_EQ(replaceAll("a.b.c", ".", ".."), "a..b..c");
    // The fourth argument limits the number of replacements; with 1 only the first dot changes.
    EXPECT_EQ(replaceAll("a.b.c", ".", "..", 1), "a..b.c");
    // The search continues after the inserted text, so the new text is never searched again:
    // "x///y" becomes "x//y", and "aaa" grows to six a's without looping forever.
    EXPECT_EQ(replaceAll("x///y", "//", "/"), "x//y");
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");

    EXPECT_TRUE(startsWith("abc", ""));
    EXPECT_TRUE(startsWith("abc", "ab"));
    EXPECT_FALSE(startsWith("abc", "bc"));
    EXPECT_FALSE(startsWith("ab", "abc"));
    EXPECT_TRUE(endsWith("abc", "bc"));
    EXPECT_TRUE(endsWith("abc", ""));
    EXPECT_FALSE(endsWith("bc", "abc"));
    EXPECT_FALSE(endsWith("abc", "ab"));

    EXPECT_TRUE(equalsIgnoreCase("MainMod/Script", "mainmod/script"));
    EXPECT_FALSE(equalsIgnoreCase("abc", "abcd"));
    EXPECT_FALSE(equalsIgnoreCase("\xC9", "\xE9")); // only ASCII letters fold
    EXPECT_EQ(toLowerCase("AbC\xC9-Z"), "abc\xC9-z");

    // Only digits and dots count as a number, so "-1" and "" are refused.
    EXPECT_TRUE(isNumber("1.2.3"));
    EXPECT_TRUE(isNumber("42"));
    EXPECT_FALSE(isNumber(""));
    EXPECT_FALSE(isNumber("-1"));
    EXPECT_FALSE(isNumber("1a"));
    EXPECT_TRUE(containsLetter("12z"));
    EXPECT_FALSE(containsLetter("12 \xE9"));
}

TEST(TextHelpers, NumberFormatting) {
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(intToString(1234), "1234");
    // Two decimals are written. The float nearest 1.005 is slightly below it, so it rounds to
    // "1.00".
    EXPECT_EQ(floatToString(1.005f), "1.00");
    EXPECT_EQ(floatToString(-2.5f), "-2.50");
    EXPECT_EQ(doubleToString(3.14159), "3.14");
    // Large values are written in full, with no exponent.
    EXPECT_EQ(doubleToString(1e20), "100000000000000000000.00");
}

TEST(TextHelpers, WideTextNeverSignExtends) {
    EXPECT_EQ(toWideString("abc"), L"abc");
    EXPECT_EQ(toWideString("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9"); // "été" in UTF-8
    EXPECT_EQ(toWideString("\xE2\x82\xAC"), L"\u20AC");
    EXPECT_EQ(toWideString("\xF0\x9F\x98\x80"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
    // Bytes that are not UTF-8 stay in 0..255 (Latin-1), never 0xFF80 and up.
    EXPECT_EQ(toWideString("\xE9t\xFF"), std::wstring({static_cast<wchar_t>(0xE9), L't', static_cast<wchar_t>(0xFF)}));
    // A pair the decoder rejects keeps each byte as its own character, and so does a lead byte at
    // the end of the text.
    EXPECT_EQ(toWideString("\xC0\xAF"), std::wstring({static_cast<wchar_t>(0xC0), static_cast<wchar_t>(0xAF)}));
    EXPECT_EQ(toWideString("\xC3"), std::wstring(1, static_cast<wchar_t>(0xC3)));

    // The array comes from new[], so the caller frees it with delete[].
    wchar_t* array = toWideCharArray("d\xC3\xA9j\xC3\xA0");
    EXPECT_EQ(std::wstring(array), L"d\u00E9j\u00E0");
    delete[] array;
}

TEST(TextHelpers, FileNames) {
    EXPECT_EQ(getFileName("mainmod\\script\\items.ini"), "items.ini");
    // The name is cut after the last backslash when there is one, otherwise after the last slash.
    // A separator at the very start is not cut, and a path ending in a separator gives "".
    EXPECT_EQ(getFileName("a/b\\c/d"), "c/d"); // the last backslash wins
    EXPECT_EQ(getFileName("mainmod/maps/start.map"), "start.map");
    EXPECT_EQ(getFileName("\\a"), "\\a");
    EXPECT_EQ(getFileName("/a"), "/a");
    EXPECT_EQ(getFileName("plain"), "plain");
    EXPECT_EQ(getFileName("dir/"), "");
}

TEST(TextHelpers, ReadTrimmedLine) {
    const std::string path = testsupport::makeTempFolder("lines-") + "/lines.txt";
    // The content covers the reader's rules: leading blanks and CR LF endings are removed, text
    // from ';' onwards is dropped but the space before it stays, comment-only and blank lines give
    // "", and a last line without a newline is still read.
    testsupport::writeFile(path, " \t1.006\r\n; comment\n2.5 ;note\nkey=value;x\r\n\n" + std::string(60, 'x') + "\n  1.5");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[2000];
    std::vector<std::string> lines;
    while (readTrimmedLine(buffer, sizeof buffer, file) != nullptr)
        lines.emplace_back(buffer);
    std::fclose(file);
    EXPECT_EQ(lines, (std::vector<std::string>{"1.006", "", "2.5 ", "key=value", "", std::string(60, 'x'), "1.5"}));

    // A short buffer sees at most size - 1 characters of a line.
    file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char small[4];
    // With 4 bytes the reader takes at most 3 characters, " \t1", and trimming leaves "1".
    ASSERT_NE(readTrimmedLine(small, sizeof small, file), nullptr);
    EXPECT_STREQ(small, "1");
    std::fclose(file);
}

} // namespace
