// Case as installseq and Windows' file names see it in the companions: only
// A-Z have a case; every other byte (ANSI letters included) is as it is.
#pragma once

#include <string>

// text with A-Z in lower case: how installseq folds a window title before it
// looks for an item's Title in it.
std::string LowerAscii(std::string text);

// Whether text holds a letter A-Z: a Title with one never matches a folded title.
bool HasUpperAscii(const std::string& text);
