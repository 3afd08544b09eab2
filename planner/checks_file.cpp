// The file as a whole: the encoding of its text, its section lines, and names
// given twice.
#include <cstdio>
#include <unordered_set>

#include "planner/checks.h"

namespace {

// Gives, for example, "code page 1252" for 1252, the wording every encoding warning ends with.
std::string CodePageName(unsigned codePage) { return "code page " + std::to_string(codePage); }

// The first run of bytes above 127 in the file, as hex, with its line.
std::string FirstNonAscii(const std::string& data, std::size_t& line) {
    // Lines are counted as the profile functions would split them: each LF, and each CR not
    // followed by LF, starts a new line, so CRLF counts once. For "a\r\nb\rc" followed by byte C3,
    // the LF brings line to 2 and the lone CR to 3, so line is 3.
    line = 1;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\n' || (c == '\r' && (i + 1 == data.size() || data[i + 1] != '\n'))) ++line;
        if (c < 0x80) continue;
        std::string hex;
        // At most four bytes of the run are shown, each as two hex digits joined by blanks: bytes
        // C3 A4 41 give "C3 A4". byte[4] fits the blank, the two digits and the terminator.
        for (std::size_t k = i; k < data.size() && k < i + 4 &&
                                static_cast<unsigned char>(data[k]) >= 0x80; ++k) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%s%02X", hex.empty() ? "" : " ",
                          static_cast<unsigned char>(data[k]));
            hex += byte;
        }
        return hex;
    }
    // Without any byte above 127, the result is empty and line has counted every line of the file.
    return "";
}

// Whether every byte above 127 lies in a comment line (one whose first
// character after blanks is ';'), which the profile functions skip.
bool OnlyInComments(const std::string& data) {
    // A line's first non-blank character decides whether it is a comment. CR or LF resets the
    // decision, so each line is judged on its own. Empty data, or data with no byte above 127,
    // gives true.
    bool comment = false, lineStart = true;
    for (const char byte : data) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\n' || c == '\r') {
            comment = false;
            lineStart = true;
            continue;
        }
        if (lineStart && (c == ' ' || c == '\t')) continue;
        // A line whose first non-blank byte is itself above 127 is no comment, so the next line
        // returns false.
        if (lineStart) comment = c == ';';
        lineStart = false;
        if (c >= 0x80 && !comment) return false;
    }
    return true;
}

// Whether the profile functions that read the list here read past a UTF-8
// mark (Wine's do, Windows's do not): the scan, which keeps the mark as
// Windows does, found no tag section where the reading found a tag.
bool ReadingSkippedTheMark(const CheckContext& context) {
    // The tag section is only missing when the scan keeps the mark. A non-empty tag then shows
    // that the reading found it anyway, because it skipped the mark.
    return context.file.encoding == ListEncoding::Utf8Mark && !context.tagSection &&
           context.input.source.LanguageTag[0] != '\0';
}

void CheckEncoding(const CheckContext& context) {
    // Every advice names the machine's code page, so the wording is built once before the switch.
    const std::string inCodePage = CodePageName(context.input.codePage);
    switch (context.file.encoding) {
    case ListEncoding::Utf8Mark:
        context.Warn(0, "utf8-bom",
                     std::string("The file starts with a UTF-8 byte-order mark, which Windows "
                                 "reads as part of the first line, so the first section is not "
                                 "found") +
                         (ReadingSkippedTheMark(context)
                              ? " (the profile functions that read it here skip the mark, as "
                                "Wine's do, and found the tag: installseq on Windows would not)"
                              : "") +
                         "; save it without the mark.");
        break;
    case ListEncoding::Utf8NoMark: {
        std::size_t line;
        const std::string bytes = FirstNonAscii(context.input.data, line);
        // The first run and its line are found before this test, so the note can name them even
        // though no item is affected.
        if (OnlyInComments(context.input.data)) {
            context.Note(0, "utf8-in-comments",
                         "The file has UTF-8 text (the bytes " + bytes + " on line " +
                             std::to_string(line) + ") only in comment lines, which installseq "
                             "does not read: the items read the same in any code page.");
            break;
        }
        context.Warn(0, "not-ansi",
                     "The file looks like UTF-8 without a byte-order mark, but installseq reads "
                     "its bytes as ANSI text in " + inCodePage +
                         ": a letter written as the bytes " + bytes + " (line " +
                         std::to_string(line) + ") becomes as many characters, and a path with "
                         "it names another file; save the file as ANSI text in " + inCodePage +
                         ".");
        break;
    }
    case ListEncoding::Utf16BigEndian:
        context.Warn(0, "not-ansi",
                     "The file is UTF-16 big-endian (it starts with FE FF): Windows documents "
                     "profile files only as ANSI text or UTF-16 with the mark FF FE, and the "
                     "list is read here as 8-bit text whose NUL bytes end every line, so no "
                     "section is found (Wine does read it); save the file as ANSI text in " +
                         inCodePage + ".");
        break;
    case ListEncoding::Utf16NoMark:
        context.Warn(0, "not-ansi",
                     "The file looks like UTF-16 without a byte-order mark: the profile "
                     "functions read it as 8-bit text whose NUL bytes end every line, so no "
                     "section is found; save the file as ANSI text in " + inCodePage + ".");
        break;
    case ListEncoding::Ansi:
    // Ansi text and Utf16 files draw no encoding warning here.
    case ListEncoding::Utf16:
        break;
    }
}

// A section line with text after its ']'. Windows ends the name at the first
// ']' and ignores the rest; Wine ends it at the last ']' of the line.
void CheckSectionLines(const CheckContext& context) {
    for (const ListSection& section : context.file.sections) {
        if (section.line == 0 || section.afterBracket.empty()) continue;
        const std::string line = "[" + section.name + "] " + section.afterBracket;
        // The Wine wording is added only when the text after the bracket holds another ']'. For
        // section Main with "x] y" after it, Wine reads the section "Main] x".
        const std::size_t lastBracket = section.afterBracket.rfind(']');
        std::string wine;
        if (lastBracket != std::string::npos)
            wine = ", but Wine, which ends the name at the last ']', reads the section " +
                   Quote(section.name + "] " + section.afterBracket.substr(0, lastBracket)) +
                   " instead and does not find [" + section.name + "]";
        context.Warn(0, "inline-comment",
                     "Line " + std::to_string(section.line) + ", " + line +
                         ", has text after its ']': Windows has no comments at the end of a "
                         "line and ignores that text here" + wine +
                         "; put the comment on a line of its own.");
    }
}

void CheckDuplicateSections(const CheckContext& context) {
    std::unordered_set<std::string> reported;
    const std::vector<ListSection>& sections = context.file.sections;
    // The loop starts at the second section, because the first cannot repeat an earlier one. A
    // section that FindSection itself returns is the one that is read, not a repeat. reported is
    // keyed by the folded name, so a third copy adds no second warning.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const ListSection* first = FindSection(context.file, sections[i].name);
        if (first == &sections[i] || !reported.insert(FoldedName(sections[i].name)).second)
            continue;
        context.Warn(0, "duplicate-section",
                     "Section [" + sections[i].name + "] appears again on line " +
                         std::to_string(sections[i].line) + ": only the first one, on line " +
                         std::to_string(first->line) + ", is read; merge the two.");
    }
}

void CheckDuplicateKeys(const CheckContext& context, const ListSection* section, bool isList) {
    if (!section) return;
    // Keys are not deduplicated: three copies of Path2 give two warnings, each naming the line of
    // the first. Only in the list section does the warning carry the item number from the key's
    // name.
    for (std::size_t i = 0; i < section->keys.size(); ++i) {
        const ListKey& key = section->keys[i];
        const ListKey* first = FindKey(section, key.name);
        if (first == &key) continue;
        context.Warn(isList ? ItemKeyNumber(key.name) : 0, "duplicate-key",
                     key.name + " appears again in [" + section->name + "] on line " +
                         std::to_string(key.line) + ": only the first one, on line " +
                         std::to_string(first->line) + ", counts; remove the other.");
    }
}

}  // namespace

// Only big-endian and unmarked UTF-16 count as unreadable. A file with a UTF-8 mark, or UTF-16
// with its own mark, still goes through the other checks.
bool TextUnreadable(const ListFile& file) {
    return file.encoding == ListEncoding::Utf16BigEndian ||
           file.encoding == ListEncoding::Utf16NoMark;
}

void CheckFileText(const CheckContext& context) {
    CheckEncoding(context);
    CheckSectionLines(context);
    CheckDuplicateSections(context);
    CheckDuplicateKeys(context, context.tagSection, false);
    // When the list section is the tag section itself, or both are null, a second pass would
    // report every duplicate key twice.
    if (context.listSection != context.tagSection)
        CheckDuplicateKeys(context, context.listSection, true);
}
