#include "planner/installer_command.h"

#include <cstring>

#include "companion/ascii_case.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether c is one of the letters of set (never the end of the text).
bool OneOf(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The words of a command line: runs of text between blanks, a quoted part
// holding its blanks; the quotes themselves are dropped.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (IsBlank(c) && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool IsOption(const std::string& word) {
    return word.size() >= 2 && (word[0] == '/' || word[0] == '-');
}

// A product code, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: no file.
bool IsProductCode(const std::string& value) {
    return value.size() == 38 && value.front() == '{' && value.back() == '}';
}

// The level a /q option sets: q followed by at most one of n, b, r, f and
// the modifiers + (a dialog box at the end), - (no modal dialog box) and !
// (no Cancel button). False for what is no display option.
bool ReadUiLevel(const std::string& flags, MsiexecCommand::Ui& ui) {
    char level = 'n';
    bool endDialog = false, letter = false;
    for (char c : flags) {
        if (c == 'n' || c == 'b' || c == 'r' || c == 'f') {
            if (letter) return false;
            letter = true;
            level = c;
        } else if (c == '+') {
            endDialog = true;
        } else if (c != '-' && c != '!') {
            return false;
        }
    }
    using Ui = MsiexecCommand::Ui;
    if (level == 'f') ui = Ui::Full;
    else if (endDialog) ui = Ui::EndDialog;  // documented for n and b
    else ui = level == 'n' ? Ui::None : level == 'b' ? Ui::Basic : Ui::Reduced;
    return true;
}

void AddPackages(MsiexecCommand& command, const std::string& value, bool list) {
    std::size_t from = 0;
    while (from <= value.size()) {
        std::size_t to = list ? value.find(';', from) : std::string::npos;
        if (to == std::string::npos) to = value.size();
        const std::string package = value.substr(from, to - from);
        if (!package.empty() && !IsProductCode(package)) command.packages.push_back(package);
        from = to + 1;
    }
}

// The options that take a value, after their letter and any flags: the
// package, a patch list, a log file, a transform, a language, a file name.
const char TakesValue[] = "iaxfjplmtgnyz";
// The flags that may follow the letter of such an option before its value.
bool IsFlagOf(char option, char c) {
    if (option == 'f') return OneOf("poedcaumsv", c);
    if (option == 'j') return c == 'u' || c == 'm';
    if (option == 'l') return OneOf("iwearucmopvx+!*", c);
    return false;
}

}  // namespace

MsiexecCommand ReadMsiexecCommand(const std::string& arguments) {
    MsiexecCommand command{"", false, {}, MsiexecCommand::Ui::Full, ""};
    const std::vector<std::string> words = Words(arguments);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!IsOption(word)) continue;  // PROPERTY=value, or a stray word
        const std::string name = LowerAscii(word.substr(1));
        const std::string next = i + 1 < words.size() ? words[i + 1] : "";
        if (name == "quiet" || name == "passive") {
            command.ui = name == "quiet" ? MsiexecCommand::Ui::None : MsiexecCommand::Ui::Basic;
            command.uiOption = word;
        } else if (name == "package" || name == "update" || name == "uninstall") {
            if (command.action.empty() && !next.empty()) command.action = word;
            if (name != "uninstall") AddPackages(command, next, name == "update");
            ++i;
        } else if (name == "log") {
            ++i;
        } else if (name == "help" || name == "?" || name == "h") {
            command.help = true;
        } else if (name == "norestart" || name == "forcerestart" || name == "promptrestart") {
            // restart options: nothing to wait for
        } else if (name[0] == 'q') {
            if (ReadUiLevel(name.substr(1), command.ui)) command.uiOption = word;
        } else if (OneOf(TakesValue, name[0])) {
            const char option = name[0];
            std::size_t at = 1;
            while (at < name.size() && IsFlagOf(option, name[at])) ++at;
            // The value is glued to the option, or the next word.
            std::string value = word.substr(1 + at);
            if (value.empty()) value = words.size() > ++i ? words[i] : "";
            // An action with nothing to act on is no use of msiexec it knows.
            const bool acts = OneOf("iaxfjpyz", option) && !value.empty();
            if (acts && command.action.empty()) command.action = word.substr(0, 2);
            if (option == 'i' || option == 'p') AddPackages(command, value, option == 'p');
        }
    }
    return command;
}

bool WusaQuiet(const std::string& arguments) {
    for (const std::string& word : Words(arguments))
        if (LowerAscii(word) == "/quiet") return true;
    return false;
}

NsisCommand ReadNsisCommand(const std::string& commandLine) {
    NsisCommand command{false, false, false};
    // Its own name: quoted, or up to the first space.
    std::size_t at = commandLine.compare(0, 1, "\"") == 0 ? commandLine.find('"', 1)
                                                           : commandLine.find(' ');
    at = at == std::string::npos ? commandLine.size() : at + 1;
    bool inFolder = false;
    while (at < commandLine.size()) {
        if (commandLine[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = at;
        if (commandLine[at] == '"') {
            const std::size_t close = commandLine.find('"', at + 1);
            end = close == std::string::npos ? commandLine.size() : close + 1;
        }
        end = commandLine.find(' ', end);
        if (end == std::string::npos) end = commandLine.size();
        const std::string word = commandLine.substr(at, end - at);
        if (commandLine.compare(at, 3, "/D=") == 0) inFolder = true;
        if (word == "/S") (inFolder ? command.silentInFolder : command.silent) = true;
        if (word == "/s" && !inFolder) command.lowerCaseSilent = true;
        at = end;
    }
    return command;
}

InnoCommand ReadInnoCommand(const std::string& arguments) {
    InnoCommand command{false, false};
    std::size_t at = 0;
    while (at < arguments.size()) {
        const std::size_t start = arguments.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        std::size_t end = arguments.find_first_of(" \t", start);
        if (end == std::string::npos) end = arguments.size();
        const std::string word = LowerAscii(arguments.substr(start, end - start));
        if (word == "/silent" || word == "/verysilent") command.silent = true;
        if (word == "/suppressmsgboxes") command.suppressMessageBoxes = true;
        at = end;
    }
    return command;
}
