// The single-byte ANSI code pages of Windows (874, 1250 to 1258): which
// character each byte stands for, and which byte a character becomes when
// Windows turns UTF-16 text into the code page. That conversion uses the best
// fit Windows publishes for the code page: a character the code page lacks
// becomes a similar one it has (U+0141 'Ł' becomes 'L' in 1252, a full-width
// 'Ａ' becomes 'A'); only a character with no such fit becomes '?'.
// Bytes 00..7F are ASCII in all of them. Tables only: no heap, no state.
#pragma once

#include <cstddef>
#include <cstdint>

struct SingleByteCodePage {
    unsigned id;
    const std::uint16_t* toUnicode;    // the characters of bytes 80..FF
    const std::uint16_t* fromUnicode;  // (character, byte) pairs sorted by character, >= U+0080
    std::size_t fromUnicodeCount;      // number of pairs
};

extern const SingleByteCodePage SingleByteCodePages[];
extern const int SingleByteCodePageCount;

// The code page of that number, or nullptr when it is not one of these.
const SingleByteCodePage* FindSingleByteCodePage(unsigned id);

// The character a byte stands for.
std::uint32_t CodePageCharacter(const SingleByteCodePage& page, unsigned char byte);

// The byte a UTF-16 unit (or a character beyond it) becomes, best fit
// included; '?' when there is none.
char CodePageByte(const SingleByteCodePage& page, std::uint32_t character);
