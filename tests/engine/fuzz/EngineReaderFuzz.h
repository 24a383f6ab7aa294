#pragma once
// The fuzz entry points of the cursor reader and of the ini reader and writers, with their
// structure-aware mutators (CursorReaderFuzz.cpp, IniFileFuzz.cpp). Built as the libFuzzer
// targets cursor_reader_fuzz and ini_file_fuzz (the fuzz build defines
// TALLOWFEN_FUZZ_TARGET); the replay test links the same code.
//
// The ini target checks that the writer sees the file as the reader does: after a write
// that reports success the reader gives the written value for the key, and the section
// count grows by one only when the reader did not know the section; a refused write leaves
// the file byte for byte.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

int fuzzCursorReader(const uint8_t* data, size_t size);
int fuzzIniFile(const uint8_t* data, size_t size);

// Cursor: the directory's count and entry fields, the bitmap header's fields, cuts.
size_t mutateCursor(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);
// Ini: the first byte picks the written section, key and value; the rest is text whose
// lines are changed as lines: section headers (spaced, broken, split over lines), keys in
// other letter cases, comments, blank lines, line ends (LF, CR, CRLF), a byte order mark.
size_t mutateIni(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);
