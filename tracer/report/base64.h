// The install list's bytes travel in the trace as base64 (RFC 4648, with
// padding).
#pragma once

#include <string>

// False for text that is not base64: a character outside the alphabet, a
// length that is not a multiple of four, padding anywhere but at the end.
bool DecodeBase64(const std::string& text, std::string& bytes);

std::string EncodeBase64(const std::string& bytes);
