#include "tracer/report/report_format.h"

#include <cmath>
#include <cstdio>

namespace {

// Windows-1252's characters for the bytes 0x80..0x9F (0: no character).
const unsigned short Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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
    if (code == 3010 || code == 1641) text += " (a restart is required to finish)";
    return text;
}

std::string PrintableBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F)
            out += Hex(c, "\\x%02X");
        else
            out += char(c);
    }
    return out;
}

std::string HtmlBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    out += Hex(c, "\\x%02X");
                else if (c < 0x80)
                    out += char(c);
                else if (c < 0xA0)
                    out += Cp1252High[c - 0x80] ? Hex(Cp1252High[c - 0x80], "&#x%X;")
                                                : Hex(c, "\\x%02X");
                else
                    out += Hex(c, "&#x%X;");
        }
    }
    return out;
}
