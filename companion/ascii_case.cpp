/*
 * Folds and tests case one byte at a time, treating only A-Z as letters, so bytes above 127 never
 * change.
 */
#include "companion/ascii_case.h"

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (IsUpper(c)) c = char(c - 'A' + 'a');
    return text;
}

bool HasUpperAscii(const std::string& text) {
    for (char c : text)
        if (IsUpper(c)) return true;
    return false;
}
