// The install list as text: its sections and keys line by line, read with the
// project's profile reader (the rules of the profile functions), for what the
// values alone cannot show: duplicates, keys nobody reads, comments written
// where Windows has none, quotes the reading removes, the file's encoding.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct ListKey {
    std::string name;
    std::string value;  // as written: blanks around it stripped, quotes kept
    std::size_t line;
};

struct ListSection {
    std::string name;
    std::string afterBracket;  // text after the ']', blanks stripped
    std::size_t line;          // 0 for the lines before the first section
    std::vector<ListKey> keys;
    std::unordered_map<std::string, std::size_t> firstKey;  // folded name -> index in keys
};

// How the file's bytes are to be read.
enum class ListEncoding {
    Ansi,         // 8-bit text in the ANSI code page, the normal case
    Utf16,        // UTF-16 little-endian with its mark (FF FE): read, converted to ANSI
    Utf8Mark,     // a UTF-8 byte-order mark, which Windows keeps as text
    Utf8NoMark,   // no mark, but the bytes above 127 form UTF-8
    Utf16BigEndian,  // the big-endian mark (FE FF)
    Utf16NoMark,     // UTF-16 without a mark: NUL bytes between the letters
};

struct ListFile {
    ListEncoding encoding;
    std::vector<ListSection> sections;  // [0]: the lines before the first section
    std::unordered_map<std::string, std::size_t> firstSection;  // folded name -> index
};

ListFile ScanListFile(const std::string& data);

// Names compare as the profile functions compare them: ASCII letters without
// regard to case, blanks around them ignored.
std::string FoldedName(const std::string& name);

// The section the profile functions search for name (the first of that name),
// or nullptr.
const ListSection* FindSection(const ListFile& file, const std::string& name);
// The key of that name that counts (the first), or nullptr.
const ListKey* FindKey(const ListSection* section, const std::string& name);

// The value as the profile functions give it: one pair of equal quotes (" or ')
// around the whole value removed, however long it is.
std::string ReadValue(const std::string& written);
// Whether the reading removes quotes around the whole of this value.
bool QuotesAroundWhole(const std::string& written);
// The value to write so that the reading gives back exactly `wanted`: another
// pair of quotes around it where the reading would remove a pair of its own.
// Blanks around `wanted` cannot be kept (the reading strips them).
std::string ValueToWrite(const std::string& wanted);

// Where a comment seems to start inside a value: a ';' after a blank; npos
// when none. Windows has no comments there: the text is part of the value.
// In a command line, a ';' inside double quotes belongs to an argument.
std::size_t InlineCommentAt(const std::string& text, bool commandLine = false);

// "Path", "Title" or "Time" followed by an item number as installseq writes
// it (no leading zeros); 0 for any other name.
int ItemKeyNumber(const std::string& name);

// Up to the last `count` characters of text.
std::string Tail(const std::string& text, std::size_t count);
