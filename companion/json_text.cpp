/*
 * Maps each byte to the code point of the same number, written as UTF-8, and reverses that
 * mapping; JsonLine escapes everything to ASCII.
 */
#include "companion/json_text.h"

nlohmann::json JsonBytes(const std::string& bytes) {
    std::string utf8;
    utf8.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8 += char(c);
        } else {
            // A byte from 0x80 to 0xFF becomes two bytes: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29
            // = 0xA9.
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

bool BytesFromJson(const nlohmann::json& value, std::string& bytes) {
    if (!value.is_string()) return false;
    const std::string& utf8 = value.get_ref<const std::string&>();
    bytes.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // Only the lead bytes C2 and C3 encode U+0080..U+00FF. For example, C3 A9 gives
            // (3<<6)|0x29 = 0xE9; any other lead byte fails.
            bytes += char(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

std::string JsonLine(const nlohmann::json& value) {
    return value.dump(-1, ' ', true);
}

std::string JsonLine(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', true);
}
