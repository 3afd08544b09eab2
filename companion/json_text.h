// Text for the companions' JSON (installplan --json, installtrace's trace and
// report). Windows hands the companions bytes in its ANSI code page, not UTF-8:
// each byte is written as the character of the same number (bytes above 127 as
// \u0080..\u00ff), so the exact bytes come back whatever the code page.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The JSON string that stands for these bytes.
nlohmann::json JsonBytes(const std::string& bytes);

// The bytes a JSON string stands for; false when it is not a string or holds a
// character above U+00FF, which no byte was written as.
bool BytesFromJson(const nlohmann::json& value, std::string& bytes);

// One line of JSON: escaped to ASCII, so that a file of such lines is plain
// ASCII whatever the values hold.
std::string JsonLine(const nlohmann::json& value);
// The same for a value that keeps its fields in the order they were added.
std::string JsonLine(const nlohmann::ordered_json& value);
