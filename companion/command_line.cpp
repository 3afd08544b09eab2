#include "companion/command_line.h"

#include "companion/ascii_case.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    if (text.size() < s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (Lower(text[text.size() - s.size() + i]) != Lower(s[i])) return false;
    return true;
}

bool HasFolder(const std::string& name) { return name.find_first_of("\\/") != std::string::npos; }

}  // namespace

bool NamesAProgram(const std::string& name) {
    static const char* const programKinds[] = {".exe", ".com", ".bat", ".cmd"};
    for (const char* kind : programKinds)
        if (EndsWithNoCase(name, kind)) return true;
    return false;
}

// The files people name in lists that are no programs: Windows finds them as
// it looks for the program (and then fails to start them), so a writer who
// names one meant it.
bool NamesAnInstallerFile(const std::string& name) {
    static const char* const fileKinds[] = {".msi", ".msp", ".msu", ".ps1", ".vbs",
                                            ".js",  ".wsf", ".reg", ".lnk"};
    if (NamesAProgram(name)) return true;
    for (const char* kind : fileKinds)
        if (EndsWithNoCase(name, kind)) return true;
    return false;
}

namespace {

// The names an unquoted line gives: each run of text up to a blank, longer and
// longer, as Windows tries them.
std::vector<std::string> WordPrefixes(const std::string& line, size_t start, size_t end) {
    std::vector<std::string> names;
    for (size_t i = start + 1; i < end; ++i)
        if (IsBlank(line[i]) && !IsBlank(line[i - 1]))
            names.push_back(line.substr(start, i - start));
    names.push_back(line.substr(start, end - start));
    return names;
}

// Windows adds ".exe" to a program name without an extension.
std::string WithExe(const std::string& name) {
    const size_t slash = name.find_last_of("\\/");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    return last.find('.') == std::string::npos && !last.empty() ? name + ".exe" : name;
}

}  // namespace

ProgramSplit SplitCommandLine(const std::string& commandLine) {
    ProgramSplit split{false, false, {}, {}, 0, commandLine.size(), true};
    size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start])) ++start;
    size_t end = commandLine.size();
    while (end > start && IsBlank(commandLine[end - 1])) --end;
    if (start == end) return split;
    const size_t close = commandLine[start] == '"' ? commandLine.find('"', start + 1)
                                                    : std::string::npos;
    split.quoted = commandLine[start] == '"';
    split.unbalanced = split.quoted && close == std::string::npos;
    if (split.quoted && !split.unbalanced) {
        split.candidates.push_back(WithExe(commandLine.substr(start + 1, close - start - 1)));
        split.argumentsAt = close + 1;
        split.candidateEnds.push_back(split.argumentsAt);
        return split;
    }
    // Windows does not document an unclosed quote; Wine reads such a line
    // word by word with the quote in the names, so nothing starts.
    const std::vector<std::string> names = WordPrefixes(commandLine, start, end);
    // The writer meant the first name that ends in a program's extension (or
    // a package's, which Windows finds and fails to start); a bare first word
    // ("cmd /c x.cmd") is the program itself, and a dot in a folder
    // ("C:\Acme.Tools v2\setup.exe") makes no program of the folder.
    bool intendedFound = !HasFolder(names[0]);
    split.intendedByName = intendedFound || (names.size() == 1);
    for (size_t i = 0; i < names.size(); ++i) {
        split.candidates.push_back(WithExe(names[i]));
        split.candidateEnds.push_back(start + names[i].size());
        if (!intendedFound && NamesAnInstallerFile(names[i])) {
            split.intended = int(i);
            intendedFound = split.intendedByName = true;
        }
    }
    split.argumentsAt = start + names[split.intended].size();
    return split;
}

std::string FileNameOf(const std::string& windowsPath) {
    const size_t slash = windowsPath.find_last_of("\\/");
    return slash == std::string::npos ? windowsPath : windowsPath.substr(slash + 1);
}

std::vector<std::string> ProgramsOf(const std::string& commandLine) {
    std::vector<std::string> programs;
    for (const std::string& candidate : SplitCommandLine(commandLine).candidates) {
        const std::string name = LowerAscii(FileNameOf(candidate));
        if (name.empty()) continue;
        if (EndsWithNoCase(name, ".bat") || EndsWithNoCase(name, ".cmd")) programs.push_back("cmd.exe");
        programs.push_back(name);
    }
    return programs;
}

bool CouldNameAFile(const std::string& windowsPath) {
    for (unsigned char c : windowsPath)
        if (c < 0x20 || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|')
            return false;
    return true;
}
