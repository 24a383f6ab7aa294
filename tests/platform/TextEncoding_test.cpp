// Names between the game's text (Latin-1) and the file system (UTF-8): the files a name in
// the game's text is looked up as, and the name inside the game of a file found on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"

namespace {

// A name in the game's text is always its letters first: the file Save As writes for the
// typed name (typedTextToPath), then the bytes as they are (what an older version wrote),
// also when those bytes happen to be UTF-8 ("N\xC3\xA9" is "NÃ©" typed, never "Né").
TEST(TextEncodingNames, ANameInTheGamesTextIsItsLettersThenItsBytes) {
    struct Case {
        std::string name;  // the game's text
        std::vector<std::string> onDisk;
    };
    const Case cases[] = {
        {"fen.map", {"fen.map"}},
        {"Caf\xE9.map", {"Caf\xC3\xA9.map", "Caf\xE9.map"}},
        {"N\xC3\xA9.map", {"N\xC3\x83\xC2\xA9.map", "N\xC3\xA9.map"}},                // "NÃ©" typed
        {"Only\xC3\xA9", {"Only\xC3\x83\xC2\xA9", "Only\xC3\xA9"}},                   // "OnlyÃ©" typed
        {"\xD0\x97ok", {"\xC3\x90\xC2\x97ok", "\xD0\x97ok"}},                          // bytes kept from disk
        {"Caf\x1A.map", {"Caf\x1A.map"}},                                              // a stand-in names nothing else
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::diskNamesOfText(c.name), c.onDisk);
        // The first is the name Save As writes for the typed letters.
        std::string written;
        if (platform::typedTextToPath(c.name, written)) EXPECT_EQ(written, c.onDisk.front());
    }
}

// A name read from disk, as the game knows it: its letters when the game's text holds them
// all, so it is the name a person types for the file; otherwise its bytes as they are,
// which the lookup still finds (after the letters read from them).
TEST(TextEncodingNames, ANameFromDiskIsItsLettersOrItsBytesWhenTheGameCannotHoldThem) {
    struct Case {
        std::string onDisk;
        std::string name;
    };
    const Case cases[] = {
        {"fen.map", "fen.map"},
        {"Caf\xC3\xA9.map", "Caf\xE9.map"},
        {"N\xC3\x83\xC2\xA9.map", "N\xC3\xA9.map"},
        {"Old\xE9.map", "Old\xE9.map"},              // an older version's Latin-1 name
        {"\xD0\x97ok.map", "\xD0\x97ok.map"},        // a letter above U+00FF
        {"west\\Caf\xC3\xA9.map", "west\\Caf\xE9.map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onDisk);
        const std::string name = platform::diskNameToText(c.onDisk);
        EXPECT_EQ(name, c.name);
        const std::vector<std::string> lookedUp = platform::diskNamesOfText(name);
        EXPECT_NE(std::find(lookedUp.begin(), lookedUp.end(), c.onDisk), lookedUp.end()) << "the file is found again";
    }
}

// A name the game took from disk goes back to disk as the original's spelling once: the
// UTF-8 of its letters, or the bytes it kept for letters its text cannot hold (never each
// byte written again as a letter). An older version's Latin-1 name goes back as its letters'
// UTF-8; a stand-in names nothing.
TEST(TextEncodingNames, ANameFromDiskGoesBackAsItsOwnSpellingOnce) {
    struct Case {
        std::string onDisk;
        std::string back;  // empty: refused
    };
    const Case cases[] = {
        {"fen.map", "fen.map"},
        {"Caf\xC3\xA9.map", "Caf\xC3\xA9.map"},
        {"\xD0\x97ok.map", "\xD0\x97ok.map"},
        {"sub/\xE6\x97\xA5\xD0\x96.map", "sub/\xE6\x97\xA5\xD0\x96.map"},
        {"Old\xE9.map", "Old\xC3\xA9.map"},
        {"Caf\x1A.map", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onDisk);
        std::string back;
        EXPECT_EQ(platform::textToDiskName(platform::diskNameToText(c.onDisk), back), !c.back.empty());
        EXPECT_EQ(back, c.back);
    }
}

} // namespace
