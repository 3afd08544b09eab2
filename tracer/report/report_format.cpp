#include "tracer/report/report_format.h"

#include <cmath>
#include <cstdio>

#include "platform/profile/code_pages.h"

namespace {

std::string Hex(unsigned value, const char* format) {
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string FormatSeconds(double seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string FormatTime(const std::optional<double>& seconds) {
    return seconds ? FormatSeconds(*seconds) : "-";
}

double RoundSeconds(double seconds) { return std::round(seconds * 1000) / 1000; }

std::string FormatExitCode(std::uint32_t code) {
    std::string text = std::to_string(code);
    if (code >= 0x80000000u) text += " (" + Hex(code, "0x%08X") + ")";
    return text;
}

std::string PrintableBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += Hex(c, "\\x%02X");
        else
            out += char(c);
    }
    return out;
}

std::string HtmlBytes(const std::string& bytes, const SingleByteCodePage* codePage) {
    static const SingleByteCodePage* const windows1252 = FindSingleByteCodePage(1252);
    const SingleByteCodePage& page = codePage ? *codePage : *windows1252;
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: {
                const std::uint32_t character = CodePageCharacter(page, c);
                // Control characters, and bytes the code page has no character
                // for (they stand for C1 controls), as \xNN.
                if (character < 0x20 || (character >= 0x7F && character < 0xA0))
                    out += Hex(c, "\\x%02X");
                else if (character < 0x80)
                    out += char(c);
                else
                    out += Hex(character, "&#x%X;");
            }
        }
    }
    return out;
}
