/*
 * Converts between bytes and standard base64 text with '=' padding. Encoding turns each group of
 * three bytes into four characters, and decoding turns each group of four characters back into
 * three bytes. Decoding rejects a bad length, a character outside the alphabet, or '=' anywhere
 * except the end of the last group.
 */
#include "tracer/report/base64.h"

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool DecodeBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may carry padding, so in any other group '=' reaches ValueOf as -1
        // and decoding fails. For "TQ==", padding is 2, so the digits are 19, 16, 0, 0, which
        // gives a value of 5046272 and one byte, 77 ('M').
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // A lone '=' at the third position followed by a real character, as in "TQ=A", counts as
        // one pad but sits in the wrong place.
        if (padding == 1 && text[i + 2] == '=') return false;
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = k >= 4 - padding ? 0 : ValueOf(text[i + k]);
            if (digit < 0) return false;
            value = value << 6 | unsigned(digit);
        }
        bytes += char(value >> 16);
        if (padding < 2) bytes += char(value >> 8 & 0xFF);
        if (padding < 1) bytes += char(value & 0xFF);
    }
    return true;
}

std::string EncodeBase64(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // The cast to unsigned char keeps bytes above 127 from sign-extending into the high bits.
        // For the single byte 77, value>>18 is 19 ('T'), the next six bits are 16 ('Q'), and then
        // two '=' follow.
        unsigned value = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) value |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) value |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
        text += Alphabet[value >> 18 & 63];
        text += Alphabet[value >> 12 & 63];
        text += left > 1 ? Alphabet[value >> 6 & 63] : '=';
        text += left > 2 ? Alphabet[value & 63] : '=';
    }
    return text;
}
