#include "planner/list_edit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "planner/checks.h"
#include "planner/list_file.h"
#include "platform/profile/code_pages.h"
#include "platform/profile/profile_reader.h"

namespace {

using Unit = std::uint16_t;

// The text as the reader walks it: the bytes of an 8-bit list, or the UTF-16
// units after the mark of a UTF-16 one.
struct UnitText {
    bool wide = false;
    std::vector<Unit> units;
    std::string oddByte;  // a last byte of a UTF-16 file that makes no unit: kept
};

UnitText Decode(const std::string& data) {
    UnitText text;
    text.wide = data.size() >= 2 && data[0] == '\xFF' && data[1] == '\xFE';
    if (!text.wide) {
        for (char c : data) text.units.push_back(static_cast<unsigned char>(c));
        return text;
    }
    std::size_t i = 2;
    for (; i + 1 < data.size(); i += 2)
        text.units.push_back(Unit(static_cast<unsigned char>(data[i]) |
                                  static_cast<unsigned char>(data[i + 1]) << 8));
    text.oddByte = data.substr(i);
    return text;
}

std::string Encode(const UnitText& text) {
    std::string data = text.wide ? "\xFF\xFE" : "";
    for (Unit unit : text.units) {
        data += static_cast<char>(unit & 0xFF);
        if (text.wide) data += static_cast<char>(unit >> 8);
    }
    return data + text.oddByte;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(Unit unit) { return unit == '\n' || unit == '\r'; }

// A line as the reader splits the text: after an LF, a CR, or a CR LF.
struct LineSpan {
    std::size_t begin, end, next;  // its first unit, its line end, the next line's first unit
};

bool FindLine(const UnitText& text, std::size_t number, LineSpan& line) {
    const std::vector<Unit>& units = text.units;
    std::size_t pos = 0;
    for (std::size_t n = 1; pos < units.size(); ++n) {
        std::size_t end = pos;
        while (end < units.size() && !IsLineEnd(units[end])) ++end;
        std::size_t next = end;
        if (end < units.size())
            next += units[end] == '\r' && end + 1 < units.size() && units[end + 1] == '\n' ? 2 : 1;
        if (n == number) {
            line = LineSpan{pos, end, next};
            return true;
        }
        pos = next;
    }
    return false;
}

// The line end a new line takes when the key's line has none (the last line):
// the file's first, or CR LF, Windows's own.
std::vector<Unit> FirstLineEnd(const UnitText& text) {
    const std::vector<Unit>& units = text.units;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!IsLineEnd(units[i])) continue;
        if (units[i] == '\r' && i + 1 < units.size() && units[i + 1] == '\n')
            return {'\r', '\n'};
        return {units[i]};
    }
    return {'\r', '\n'};
}

// One character of a line as the reader sees it: the byte it becomes, and
// the units it is made of (two for a surrogate pair).
struct Character {
    char byte;
    std::size_t begin, end;
};

// The characters of a line's text, up to a NUL, which ends it for the reader;
// false for a UTF-16 line longer than the reader takes.
bool CharactersOf(const UnitText& text, const LineSpan& line, const SingleByteCodePage& page,
                  std::vector<Character>& characters) {
    const std::vector<Unit>& units = text.units;
    for (std::size_t i = line.begin; i < line.end && units[i] != 0;) {
        if (!text.wide) {
            characters.push_back(Character{static_cast<char>(units[i]), i, i + 1});
            ++i;
            continue;
        }
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < line.end &&
                          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        characters.push_back(Character{pair ? '?' : CodePageByte(page, units[i]), i,
                                       i + (pair ? 2 : 1)});
        i += pair ? 2 : 1;
    }
    return !text.wide || characters.size() <= ProfileWideLineCapacity;
}

// Where the value lies among a key line's characters: as the reader takes
// it, from the first '=' on, blanks around it stripped.
void ValueSpan(const std::vector<Character>& characters, std::size_t& from, std::size_t& to) {
    std::size_t equals = 0;
    while (equals < characters.size() && characters[equals].byte != '=') ++equals;
    from = equals + 1 < characters.size() ? equals + 1 : characters.size();
    while (from < characters.size() && IsBlank(characters[from].byte)) ++from;
    to = characters.size();
    while (to > from && IsBlank(characters[to - 1].byte)) --to;
}

// The largest value lengths aligned character by character; beyond them only
// the equal start and end of the old and the new value keep their units.
const std::size_t AlignedCells = std::size_t(1) << 22;

// For each byte of `wanted`, the old character it is (an index into old), or
// -1: a common subsequence as long as can be, so that what a fix keeps of a
// UTF-16 value keeps its own units.
std::vector<long> Alignment(const std::string& old, const std::string& wanted) {
    std::vector<long> match(wanted.size(), -1);
    std::size_t start = 0, oldEnd = old.size(), wantedEnd = wanted.size();
    while (start < oldEnd && start < wantedEnd && old[start] == wanted[start]) {
        match[start] = long(start);
        ++start;
    }
    while (oldEnd > start && wantedEnd > start && old[oldEnd - 1] == wanted[wantedEnd - 1])
        match[--wantedEnd] = long(--oldEnd);
    const std::size_t rows = oldEnd - start + 1, columns = wantedEnd - start + 1;
    if (rows * columns > AlignedCells) return match;
    // longest[i][j]: the longest common subsequence of old[start+i..] and wanted[start+j..].
    std::vector<std::uint16_t> longest(rows * columns, 0);
    for (std::size_t i = rows - 1; i-- > 0;)
        for (std::size_t j = columns - 1; j-- > 0;)
            longest[i * columns + j] =
                old[start + i] == wanted[start + j]
                    ? std::uint16_t(longest[(i + 1) * columns + j + 1] + 1)
                    : std::max(longest[(i + 1) * columns + j], longest[i * columns + j + 1]);
    for (std::size_t i = 0, j = 0; i + 1 < rows && j + 1 < columns;) {
        if (old[start + i] == wanted[start + j]) {
            match[start + j] = long(start + i);
            ++i;
            ++j;
        } else if (longest[(i + 1) * columns + j] >= longest[i * columns + j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return match;
}

// The units for `wanted` in a UTF-16 list: an old character's own units where
// the alignment keeps it, else the code page's character for the byte; false
// where that would not read back as the byte (a best fit of the old text).
bool WideUnits(const std::string& wanted, const std::vector<Character>& old,
               const UnitText& text, const SingleByteCodePage& page, std::vector<Unit>& units,
               std::string& reason) {
    std::string oldBytes;
    for (const Character& c : old) oldBytes += c.byte;
    const std::vector<long> match = Alignment(oldBytes, wanted);
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        if (match[k] >= 0) {
            const Character& kept = old[std::size_t(match[k])];
            units.insert(units.end(), text.units.begin() + long(kept.begin),
                         text.units.begin() + long(kept.end));
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(wanted[k]);
        const std::uint32_t character = byte < 0x80 ? byte : CodePageCharacter(page, byte);
        if (character > 0xFFFF || CodePageByte(page, character) != wanted[k]) {
            reason = "the UTF-16 list would get a character that code page " +
                     std::to_string(page.id) + " reads otherwise";
            return false;
        }
        units.push_back(Unit(character));
    }
    return true;
}

bool Writable(const std::string& text) {
    for (char c : text)
        if (c == '\n' || c == '\r' || c == '\0') return false;
    return true;
}

const ListKey* KeyOf(const ListFile& file, const EditPlace& place, const std::string& key) {
    const ListKey* found =
        place.listSection.empty() ? nullptr : FindKey(FindSection(file, place.listSection), key);
    return found ? found : FindKey(FindSection(file, TagSection), key);
}

}  // namespace

bool WrittenValue(const std::string& data, const EditPlace& place, const std::string& key,
                  std::string& value) {
    const ListFile file = ScanListFile(data);
    const ListKey* found = KeyOf(file, place, key);
    if (found) value = found->value;
    return found != nullptr;
}

bool EditList(const std::string& data, const EditPlace& place, const PlanFix& fix,
              std::string& edited, std::string& reason) {
    const ListFile file = ScanListFile(data);
    const ListKey* key = KeyOf(file, place, fix.key);
    if (!key) {
        reason = "the list has no such key";
        return false;
    }
    if (!Writable(fix.value) || !Writable(fix.commentLine) ||
        (!fix.value.empty() && (IsBlank(fix.value[0]) || IsBlank(fix.value.back())))) {
        reason = "the new value cannot be written on its line as it is";
        return false;
    }
    const SingleByteCodePage* page = FindSingleByteCodePage(place.codePage);
    if (!page) page = FindSingleByteCodePage(1252);
    UnitText text = Decode(data);
    LineSpan line{0, 0, 0};
    std::vector<Character> characters;
    std::size_t from = 0, to = 0;
    if (FindLine(text, key->line, line) && CharactersOf(text, line, *page, characters))
        ValueSpan(characters, from, to);
    std::string found;
    for (std::size_t i = from; i < to; ++i) found += characters[i].byte;
    if (characters.empty() || found != key->value) {
        reason = "its line cannot be told apart in the file's text";
        return false;
    }
    const std::vector<Character> old(characters.begin() + long(from),
                                     characters.begin() + long(to));
    std::vector<Unit> value, comment;
    if (text.wide) {
        if (!WideUnits(fix.value, old, text, *page, value, reason) ||
            !WideUnits(fix.commentLine, old, text, *page, comment, reason))
            return false;
    } else {
        for (char c : fix.value) value.push_back(static_cast<unsigned char>(c));
        for (char c : fix.commentLine) comment.push_back(static_cast<unsigned char>(c));
    }
    std::vector<Unit>& units = text.units;
    if (!comment.empty()) {
        std::vector<Unit> lineEnd(units.begin() + long(line.end), units.begin() + long(line.next));
        if (lineEnd.empty()) lineEnd = FirstLineEnd(text);
        comment.insert(comment.end(), lineEnd.begin(), lineEnd.end());
    }
    // The value first, then the line above it: the value's place still holds.
    const std::size_t valueBegin = from < characters.size() ? characters[from].begin
                                                            : characters.back().end;
    const std::size_t valueEnd = to > from ? characters[to - 1].end : valueBegin;
    units.erase(units.begin() + long(valueBegin), units.begin() + long(valueEnd));
    units.insert(units.begin() + long(valueBegin), value.begin(), value.end());
    units.insert(units.begin() + long(line.begin), comment.begin(), comment.end());
    edited = Encode(text);
    return true;
}
