#pragma once
// The caption of a save slot: the line the save and load pages show for a slot, taken from
// the head of the slot's "player.dat" without reading the rest of the game.
//
// A player file is a u32 length and that many bytes. The first byte is the file version v.
// From version 43 the bytes are a byte stream: v, a 16-bit and an 8-bit sub-version, then
// the caption as a text (u32 length and bytes). Before version 43 they are a bit stream: 8
// bits v, from 35 on 16 and 8 bits of sub-versions, then the caption as Huffman-coded text.
// Files older than version 27 have no caption that the slot lists can use.
//
// The file is outside input and this reader trusts none of it: a length past the end of
// the file is cut to the bytes present and those bytes are parsed; a caption that does not
// fit the 5000-byte text buffer (more than 4998 bytes, in either form), or that runs past
// the data, reads "Unused", as does a file that is missing, unreadable, not a regular file,
// larger than a player file may be, or reached through a link. Nothing is allocated beyond
// the file's own size.
// Main thread (the bit-stream text code is the game's one text compressor).
#include <cstddef>
#include <cstdint>
#include <string>

// The caption in the whole bytes of a player file (length and payload), or "Unused".
std::string readSlotCaption(const uint8_t* file, size_t size);

// The caption of the player file "player.dat" of the slot folder `folder`, or "Unused"; the
// folder and the file are read where they lie, never through a link at either name (the
// load refuses such a slot and names the link).
std::string readSlotCaptionFolder(const std::string& folder);
