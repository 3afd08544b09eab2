/*
 * Reads an install list's text into its sections and keys, line by line, with the profile reader's
 * line scanner, and answers lookups the way the profile functions would. ScanListFile first
 * guesses the encoding, from a byte-order mark or from the byte pattern, then records every
 * section and key in file order. The lookup maps keep one index per folded name, so FindSection
 * and FindKey see only the first occurrence while duplicates stay listed. The smaller helpers work
 * on a value's raw text: quotes, apparent inline comments and item numbers.
 */
#include "planner/list_file.h"

#include <memory>

#include "companion/ascii_case.h"
#include "platform/profile/profile_reader.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Span(const char* text, std::size_t length) {
    return text ? std::string(text, length) : std::string();
}

// Whether bytes above 127 are there and all form UTF-8 sequences (two to four
// bytes, no overlong forms).
bool LooksLikeUtf8(const std::string& data) {
    bool multiByte = false;
    for (std::size_t i = 0; i < data.size();) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // A lead byte from 0x80 to 0xC1, or above 0xF4, gives length 0: a stray continuation byte
        // or the lead bytes C0 and C1 make the whole text not UTF-8.
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > data.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(data[i + k]) & 0xC0) != 0x80) return false;
        multiByte = multiByte || length > 1;
        i += length;
    }
    // Plain ASCII returns false here, so such a list stays Ansi.
    return multiByte;
}

// UTF-16 without a mark: text whose every other byte is NUL.
bool LooksLikeUtf16(const std::string& data) {
    if (data.size() < 4) return false;
    std::size_t evenNuls = 0, oddNuls = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        evenNuls += data[i] == '\0';
        oddNuls += data[i + 1] == '\0';
    }
    const std::size_t units = data.size() / 2;
    // most means at least 90% of the two-byte units, few at most 10%. Example: 100 bytes of
    // "A\0B\0…" give 50 units, 50 odd NULs (500 >= 450) and no even ones, which is read as
    // little-endian.
    const auto most = [units](std::size_t n) { return n * 10 >= units * 9; };
    const auto few = [units](std::size_t n) { return n * 10 <= units; };
    return (most(oddNuls) && few(evenNuls)) || (most(evenNuls) && few(oddNuls));
}

ListEncoding EncodingOf(const std::string& data) {
    // The marks are tested before the byte-pattern guesses, and UTF-16 before UTF-8. Data shorter
    // than a mark just compares unequal, so empty data ends as Ansi.
    if (data.compare(0, 2, "\xFF\xFE") == 0) return ListEncoding::Utf16;
    if (data.compare(0, 2, "\xFE\xFF") == 0) return ListEncoding::Utf16BigEndian;
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) return ListEncoding::Utf8Mark;
    if (LooksLikeUtf16(data)) return ListEncoding::Utf16NoMark;
    if (LooksLikeUtf8(data)) return ListEncoding::Utf8NoMark;
    return ListEncoding::Ansi;
}

}  // namespace

std::string FoldedName(const std::string& name) {
    std::size_t begin = 0, end = name.size();
    while (begin < end && IsBlank(name[begin])) ++begin;
    while (end > begin && IsBlank(name[end - 1])) --end;
    return LowerAscii(name.substr(begin, end - begin));
}

ListFile ScanListFile(const std::string& data) {
    ListFile file;
    file.encoding = EncodingOf(data);
    file.sections.push_back(ListSection{"", "", 0, {}, {}});
    // The cursor holds a line buffer: too large for the stack of a small thread.
    std::unique_ptr<ProfileCursor> cursor(new ProfileCursor);
    ProfileBeginLines(cursor.get(), data.data(), data.size());
    ProfileLine line;
    while (ProfileNextLine(cursor.get(), &line)) {
        if (line.kind == ProfileSection) {
            file.sections.push_back(ListSection{Span(line.name, line.nameLen),
                                                Span(line.value, line.valueLen),
                                                line.lineNumber, {}, {}});
            // emplace leaves an existing entry alone, so a repeated section name keeps the index
            // of its first occurrence, while its keys still go to its own entry.
            file.firstSection.emplace(FoldedName(file.sections.back().name),
                                      file.sections.size() - 1);
        } else if (line.kind == ProfileKey) {
            ListSection& section = file.sections.back();
            section.keys.push_back(ListKey{Span(line.name, line.nameLen),
                                           Span(line.value, line.valueLen), line.lineNumber});
            // As with sections, only the first key of a folded name is indexed.
            section.firstKey.emplace(FoldedName(section.keys.back().name), section.keys.size() - 1);
        }
    }
    return file;
}

const ListSection* FindSection(const ListFile& file, const std::string& name) {
    const auto found = file.firstSection.find(FoldedName(name));
    return found == file.firstSection.end() ? nullptr : &file.sections[found->second];
}

const ListKey* FindKey(const ListSection* section, const std::string& name) {
    if (!section) return nullptr;
    const auto found = section->firstKey.find(FoldedName(name));
    return found == section->firstKey.end() ? nullptr : &section->keys[found->second];
}

bool QuotesAroundWhole(const std::string& written) {
    return written.size() >= 2 && (written[0] == '"' || written[0] == '\'') &&
           written.back() == written[0];
}

std::string ReadValue(const std::string& written) {
    return QuotesAroundWhole(written) ? written.substr(1, written.size() - 2) : written;
}

std::string ValueToWrite(const std::string& wanted) {
    // Example: wanted 'a' (single quotes included) is written with double quotes around it, and
    // ReadValue strips only those, giving back 'a'.
    return QuotesAroundWhole(wanted) ? "\"" + wanted + "\"" : wanted;
}

std::size_t InlineCommentAt(const std::string& text, bool commandLine) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (commandLine && text[i] == '"') quoted = !quoted;
        // A ';' at the very start or right after a non-blank is not taken as a comment; quotes are
        // tracked only for a command line.
        if (i > 0 && !quoted && text[i] == ';' && IsBlank(text[i - 1])) return i;
    }
    return std::string::npos;
}

int ItemKeyNumber(const std::string& name) {
    static const char* const prefixes[] = {"Path", "Title", "Time"};
    for (const char* prefix : prefixes) {
        const std::size_t length = std::string(prefix).size();
        // The name must be longer than the prefix, so digits is never empty and digits[0] can be
        // read.
        if (name.size() <= length || !ProfileNamesEqual(name.data(), length, prefix, length))
            continue;
        const std::string digits = name.substr(length);
        // Leading zeros and more than nine digits give 0, and the digit limit keeps n within int.
        // Example: "Path12" gives 12, "Path012" gives 0.
        if (digits[0] == '0' || digits.size() > 9) return 0;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n;
    }
    return 0;
}

std::string Tail(const std::string& text, std::size_t count) {
    return text.size() <= count ? text : text.substr(text.size() - count);
}
