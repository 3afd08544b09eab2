/*
 * Finds a code page by number and converts between its bytes and characters: ASCII passes through,
 * bytes 80..FF index toUnicode, and characters are binary-searched in the sorted fromUnicode
 * pairs.
 */
#include "platform/profile/code_pages.h"

const SingleByteCodePage* FindSingleByteCodePage(unsigned id) {
    for (int i = 0; i < SingleByteCodePageCount; ++i)
        if (SingleByteCodePages[i].id == id) return &SingleByteCodePages[i];
    return nullptr;
}

std::uint32_t CodePageCharacter(const SingleByteCodePage& page, unsigned char byte) {
    return byte < 0x80 ? byte : page.toUnicode[byte - 0x80];
}

char CodePageByte(const SingleByteCodePage& page, std::uint32_t character) {
    if (character < 0x80) return static_cast<char>(character);
    std::size_t low = 0, high = page.fromUnicodeCount;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        // Indices count pairs: pair k is fromUnicode[2k] (character) and fromUnicode[2k+1] (byte).
        const std::uint16_t at = page.fromUnicode[2 * middle];
        if (at == character) return static_cast<char>(page.fromUnicode[2 * middle + 1]);
        if (at < character) low = middle + 1;
        else high = middle;
    }
    return '?';
}
