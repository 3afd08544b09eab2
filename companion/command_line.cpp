#include "companion/command_line.h"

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

}  // namespace

ProgramSplit SplitCommandLine(const std::string& commandLine) {
    ProgramSplit split{false, {}, 0};
    size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start])) ++start;
    size_t end = commandLine.size();
    while (end > start && IsBlank(commandLine[end - 1])) --end;
    if (start == end) return split;
    std::vector<std::string> names;
    if (commandLine[start] == '"') {
        split.quoted = true;
        const size_t close = commandLine.find('"', start + 1);
        names.push_back(commandLine.substr(start + 1, (close == std::string::npos ? end : close) -
                                                          start - 1));
    } else {
        for (size_t i = start + 1; i < end; ++i)
            if (IsBlank(commandLine[i]) && !IsBlank(commandLine[i - 1]))
                names.push_back(commandLine.substr(start, i - start));
        names.push_back(commandLine.substr(start, end - start));
    }
    static const char* const programKinds[] = {".exe", ".com", ".bat", ".cmd"};
    // A later name is the one meant only when the first is a path that names no
    // program of its own ("C:\Program" of "C:\Program Files\..."); "cmd /c x.cmd"
    // means cmd.
    const std::string& first = names[0];
    const size_t firstSlash = first.find_last_of("\\/");
    bool intendedFound = split.quoted || firstSlash == std::string::npos ||
                         first.find('.', firstSlash) != std::string::npos;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        const size_t slash = name.find_last_of("\\/");
        const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        // Windows adds ".exe" to a program name without an extension.
        if (last.find('.') == std::string::npos && !last.empty()) name += ".exe";
        split.candidates.push_back(name);
        for (const char* kind : programKinds)
            if (!intendedFound && EndsWithNoCase(names[i], kind)) {
                split.intended = int(i);
                intendedFound = true;
            }
    }
    return split;
}

std::string FileNameOf(const std::string& windowsPath) {
    const size_t slash = windowsPath.find_last_of("\\/");
    return slash == std::string::npos ? windowsPath : windowsPath.substr(slash + 1);
}
