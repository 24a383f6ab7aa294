#pragma once
// The game's text is 8-bit Latin-1; the file system and the window system speak UTF-8.
#include <string>
#include <vector>

namespace platform {

// Stands in the game's text for a typed or pasted character the text cannot hold (one above
// U+00FF, or a broken sequence): ASCII's SUBSTITUTE, which no keyboard types. A box whose text
// becomes a path keeps it (it draws as the font's box for a missing letter), so the name is
// refused with its cause instead of being written without the letter; other boxes drop it.
constexpr char kLostCharacter = '\x1A';

// Typed text to the game's text: each character above U+00FF and each broken sequence
// becomes one kLostCharacter.
std::string utf8ToLatin1(const std::string& utf8);
// The game's text back to UTF-8 (the clipboard's text).
std::string latin1ToUtf8(const std::string& latin1);
// Typed text (the game's text) that becomes a name or path at a file-system call, as the
// UTF-8 bytes written: false, with `path` untouched, when it holds a kLostCharacter. Every
// place where typed text becomes a path goes through here.
bool typedTextToPath(const std::string& typed, std::string& path);
// A name or path read from the file system, as the game's text that shows it: UTF-8 as the
// letters it holds (a kLostCharacter for each the game's text cannot hold); bytes that are
// not UTF-8 (a name an older version wrote in Latin-1) as they are.
std::string pathToShownText(const std::string& path);
// The names on disk a name in the game's text may stand for, in the order they are tried:
// the UTF-8 of its letters (as typedTextToPath writes it), then its bytes as they are (a
// name an older version wrote in Latin-1). Latin-1 bytes that happen to be UTF-8 too are
// letters all the same ("N\xC3\xA9" is "NÃ©" typed: first the file Save As writes for it,
// only then the one of "Né"). An ASCII name is only itself; so is one holding a
// kLostCharacter. The content lookup (engine/ModConfig) opens names through here; a name
// read from disk becomes the game's text where it comes in (diskNameToText), never
// handed on as its bytes.
// Kept as it is on purpose: a typed name whose Latin-1 bytes are also a UTF-8 name
// ("CafÃ©" while no map of that name exists) finds the other name's file ("Café"'s). An
// older version's Latin-1 file and a newer UTF-8 file can have the same bytes, and the
// lookup must keep finding the older version's file; the two cannot be told apart by name.
std::vector<std::string> diskNamesOfText(const std::string& name);
// A name read from the file system that goes on inside the game (a map the editor names,
// a start map a modder's editor wrote in UTF-8), as the game's text: its letters
// (pathToShownText), the name a person types for it, when the game's text holds every one;
// otherwise its bytes as they are, which diskNamesOfText still finds (after the letters
// read from them), so no letter is lost from the name. Either way diskNamesOfText of the
// answer names the file.
std::string diskNameToText(const std::string& name);
// A name in the game's text that came from disk, as the one name on disk it stands for, so
// that a file the game makes after it (a map's copy) is named with the original's spelling
// once: the way back of diskNameToText. A name whose bytes are UTF-8 holding a letter the
// game's text cannot hold (diskNameToText kept it as its bytes) is those bytes; any other
// is its letters' UTF-8 (typedTextToPath). False, with `name` untouched, as typedTextToPath.
bool textToDiskName(const std::string& text, std::string& name);

} // namespace platform
