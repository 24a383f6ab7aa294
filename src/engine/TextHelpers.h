#pragma once
// Small helpers on 8-bit texts and file names shared by every subsystem. Texts are bytes
// (UTF-8 where they name files); nothing here widens a byte by sign extension.
// Stateless: safe on any thread.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Appends the pieces of `text` between occurrences of `delimiter` to `pieces` (not emptied
// first). An empty text appends nothing; a trailing delimiter gives no empty last piece.
// The delimiter must not be empty.
void splitString(std::vector<std::string>& pieces, const std::string& text, const std::string& delimiter);
// The text without leading and trailing characters that belong to `characters`.
std::string trim(const std::string& text, const std::string& characters);
// Replaces occurrences of `pattern` (not empty), at most `maxCount` of them (0: no limit);
// the search resumes right after each inserted replacement.
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement,
    int maxCount = 0);
bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
// Same length and equal ignoring ASCII letter case.
bool equalsIgnoreCase(const std::string& a, const std::string& b);
// Lowers ASCII letters only; other bytes stay.
std::string toLowerCase(const std::string& text);
// Every backslash turned into a slash.
std::string forwardSlashes(std::string path);
// Not empty and only digits and ".".
bool isNumber(const std::string& text);
// At least one ASCII letter.
bool containsLetter(const std::string& text);
std::string intToString(int32_t value);
std::string floatToString(float value);   // "%.2f"
std::string doubleToString(double value); // "%.2lf"
// Wide text for the few places that need it: UTF-8 bytes are decoded; a byte that is not
// valid UTF-8 becomes its Latin-1 character (never a sign-extended value).
std::wstring toWideString(const std::string& text);
// The same as a new terminated array owned by the caller (delete[]).
wchar_t* toWideCharArray(const std::string& text);

// Reads one line of at most size - 1 characters; null at end of file or on error. The line
// loses its leading blanks and tabs and is cut at the first ";", CR or LF.
char* readTrimmedLine(char* buffer, int size, std::FILE* file);
// The part after the last "\" (or, with none, after the last "/"); the whole path when
// there is no separator or the separator is its first character.
std::string getFileName(const std::string& path);
