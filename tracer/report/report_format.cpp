/*
 * Formats times and exit codes, and escapes bytes from the traced machine for a terminal, a web
 * page or UTF-8 files. Byte strings in the ANSI code page go through PrintableBytes, HtmlBytes or
 * Utf8FromBytes, the last two mapping each byte through a single-byte code page, Windows-1252 when
 * none is given. UTF-8 text goes through SafeText, which checks each sequence with Utf8Length
 * before copying it whole. C0 and C1 controls, and bytes that are not valid input, become \xNN.
 */
#include "tracer/report/report_format.h"

#include <cmath>
#include <cstdio>

#include "platform/profile/code_pages.h"

namespace {

// Formats one value with a printf format; 24 bytes fit the formats used here.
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

// 1.23456 s becomes 1234.56, rounds to 1235, and returns as 1.235.
double RoundSeconds(double seconds) { return std::round(seconds * 1000) / 1000; }

std::string FormatExitCode(std::uint32_t code) {
    std::string text = std::to_string(code);
    // Only codes with the top bit set get the hex form as well.
    if (code >= 0x80000000u) text += " (" + Hex(code, "0x%08X") + ")";
    return text;
}

std::string PrintableBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // DEL (0x7F) and 0x80 to 0x9F are escaped along with the C0 controls; 0xA0 and above pass
        // unchanged.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += Hex(c, "\\x%02X");
        else
            out += char(c);
    }
    return out;
}

std::string HtmlBytes(const std::string& bytes, const SingleByteCodePage* codePage) {
    // Looked up once, on the first call, and used when the caller gives no code page.
    static const SingleByteCodePage* const windows1252 = FindSingleByteCodePage(1252);
    const SingleByteCodePage& page = codePage ? *codePage : *windows1252;
    std::string out;
    for (unsigned char c : bytes) {
        // Markup is escaped by the raw byte, before any code page lookup.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: {
                // Characters 0x80 and up become a hex reference: a byte the page maps to 0xE9 is
                // written "&#xE9;".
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

namespace {

// The length of the UTF-8 sequence at text[i] (1 to 4), or 0 when it is none.
size_t Utf8Length(const std::string& text, size_t i) {
    // The lead byte gives the length; 0xC0 and 0xC1 are refused as 2-byte leads, and so is a
    // sequence that runs past the end or has a byte after the lead not of the form 10xxxxxx.
    const unsigned char c = text[i];
    size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || (length == 2 && c < 0xC2) || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// Unicode text with control characters and stray bytes as \xNN; markup
// characters escaped too when html.
std::string SafeText(const std::string& utf8, bool html) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        const size_t length = Utf8Length(utf8, i);
        // U+0080 to U+009F are C2 80 to C2 9F. Only the lead byte is escaped and i moves on by
        // one, so the next byte, which is no lead, is escaped too: C2 85 becomes "\xC2\x85".
        if (length == 0 || c < 0x20 || c == 0x7F ||
            (length == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)) {
            out += Hex(c, "\\x%02X");  // a C0 or C1 control, or not UTF-8
            ++i;
            continue;
        }
        if (html && c == '&') out += "&amp;";
        else if (html && c == '<') out += "&lt;";
        else if (html && c == '>') out += "&gt;";
        else if (html && c == '"') out += "&quot;";
        else if (html && c == '\'') out += "&#39;";
        else out.append(utf8, i, length);
        i += length;
    }
    return out;
}

// Writes one to three bytes, so it covers characters up to 0xFFFF; 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t character) {
    if (character < 0x80) {
        out += char(character);
    } else if (character < 0x800) {
        out += char(0xC0 | (character >> 6));
        out += char(0x80 | (character & 0x3F));
    } else {
        out += char(0xE0 | (character >> 12));
        out += char(0x80 | ((character >> 6) & 0x3F));
        out += char(0x80 | (character & 0x3F));
    }
}

}  // namespace

std::string HtmlText(const std::string& utf8) { return SafeText(utf8, true); }

std::string PrintableText(const std::string& utf8) { return SafeText(utf8, false); }

std::string Utf8FromBytes(const std::string& bytes, const SingleByteCodePage* codePage) {
    static const SingleByteCodePage* const windows1252 = FindSingleByteCodePage(1252);
    const SingleByteCodePage& page = codePage ? *codePage : *windows1252;
    std::string out;
    // Control characters are kept because AppendUtf8 writes them as they are.
    for (unsigned char c : bytes) AppendUtf8(out, CodePageCharacter(page, c));
    return out;
}
