/*
 * Reads the command lines of msiexec, wusa, NSIS, Inno, bundle and InstallShield installers into
 * structs of the switches that bear on display and restart, and builds a quieted command line for
 * each. QuietArguments picks an AddTo function by target. Each one appends or inserts only the
 * switches that are missing. It then rereads its own result with the same reader and reports
 * success only if that reread shows the command silent, not restarting and, for msiexec, with the
 * same action and packages. Each reader splits words its own way: Words for msiexec, wusa and
 * bundles; plain blanks for Inno; NSIS and InstallShield rules of their own.
 */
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
    // A quote toggles quoting and is dropped, so quoted parts join the text around them: a"b c"d
    // gives the single word ab cd, and "" gives an empty word. A quote left open keeps the rest of
    // the line in one word.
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
    // A lone "/" or "-" is no option, so it is read as a stray word.
    return word.size() >= 2 && (word[0] == '/' || word[0] == '-');
}

// A product code, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: no file.
bool IsProductCode(const std::string& value) {
    // Only the length and the braces are checked, not the hex digits or dashes.
    return value.size() == 38 && value.front() == '{' && value.back() == '}';
}

// The level a /q option sets: q followed by at most one of n, b, r, f and
// the modifiers + (a dialog box at the end), - (no modal dialog box) and !
// (no Cancel button). False for what is no display option.
bool ReadUiLevel(const std::string& flags, MsiexecCommand::Ui& ui) {
    // The level starts at n, so a bare /q means no UI. Traces: "b+" gives EndDialog, "f+" gives
    // Full because f is checked first, and "nb" is rejected as a second level letter.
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
    // With list set, the value is split at ';'. Empty parts and product codes are skipped, so
    // "a.msp;;{…38 chars…}" adds only a.msp. An empty value yields one empty part and adds
    // nothing.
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
    // Only f, j and l take flags before their value. For example, "/l*v log.txt" skips * and v,
    // finds nothing glued, and takes log.txt as the value.
    if (option == 'f') return OneOf("poedcaumsv", c);
    if (option == 'j') return c == 'u' || c == 'm';
    if (option == 'l') return OneOf("iwearucmopvx+!*", c);
    return false;
}

// The restart option a name (lower case, without its "/") stands for; false
// for another option.
bool ReadRestartOption(const std::string& name, RestartOption& restart) {
    if (name == "norestart") restart = RestartOption::No;
    else if (name == "forcerestart") restart = RestartOption::Force;
    else if (name == "promptrestart" || name == "warnrestart") restart = RestartOption::Prompt;
    else return false;
    return true;
}

bool EqualsIgnoringCase(const std::string& text, const char* wanted) {
    return LowerAscii(text) == LowerAscii(wanted);
}

}  // namespace

MsiexecCommand ReadMsiexecCommand(const std::string& arguments) {
    // Ui::Full with an empty uiOption means no display option was read. The checks below tell this
    // apart from an explicit /qf.
    MsiexecCommand command{"", false, {}, MsiexecCommand::Ui::Full, "", RestartOption::None, ""};
    const std::vector<std::string> words = Words(arguments);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!IsOption(word)) {
            // PROPERTY=value, or a stray word.
            if (word.compare(0, 7, "REBOOT=") == 0) command.reboot = word.substr(7);
            continue;
        }
        const std::string name = LowerAscii(word.substr(1));
        const std::string next = i + 1 < words.size() ? words[i + 1] : "";
        if (name == "quiet" || name == "passive") {
            command.ui = name == "quiet" ? MsiexecCommand::Ui::None : MsiexecCommand::Ui::Basic;
            command.uiOption = word;
        } else if (name == "package" || name == "update" || name == "uninstall") {
            // Only the first action is kept. A /package at the end of the line sets no action, but
            // i is still advanced.
            if (command.action.empty() && !next.empty()) command.action = word;
            // The value after /uninstall is skipped, not added as a package. /update values are
            // split as a ';' list.
            if (name != "uninstall") AddPackages(command, next, name == "update");
            ++i;
        } else if (name == "log") {
            ++i;
        } else if (name == "help" || name == "?" || name == "h") {
            command.help = true;
        } else if (name != "warnrestart" && ReadRestartOption(name, command.restart)) {
            // read into command.restart
        } else if (name[0] == 'q') {
            // /warnrestart is kept out of the restart branch above, and it neither starts with q
            // nor with a letter of TakesValue, so msiexec reading ignores it.
            if (ReadUiLevel(name.substr(1), command.ui)) command.uiOption = word;
        } else if (OneOf(TakesValue, name[0])) {
            const char option = name[0];
            std::size_t at = 1;
            while (at < name.size() && IsFlagOf(option, name[at])) ++at;
            // The value is glued to the option, or the next word.
            std::string value = word.substr(1 + at);
            // i is incremented even when no word follows. The value is then empty and the outer
            // loop ends.
            if (value.empty()) value = words.size() > ++i ? words[i] : "";
            // An action with nothing to act on is no use of msiexec it knows.
            const bool acts = OneOf("iaxfjpyz", option) && !value.empty();
            if (acts && command.action.empty()) command.action = word.substr(0, 2);
            if (option == 'i' || option == 'p') AddPackages(command, value, option == 'p');
        }
    }
    return command;
}

bool MsiexecForcesRestart(const MsiexecCommand& command) {
    // An explicit restart option decides alone; the REBOOT property counts only when no such
    // option was given.
    return command.restart == RestartOption::Force ||
           (command.restart == RestartOption::None && EqualsIgnoringCase(command.reboot, "Force"));
}

bool MsiexecMayRestart(const MsiexecCommand& command) {
    // /forcerestart and /promptrestart mean it may restart. With no option, only
    // REBOOT=ReallySuppress (any case) rules a restart out.
    if (command.restart == RestartOption::No) return false;
    return command.restart != RestartOption::None ||
           !EqualsIgnoringCase(command.reboot, "ReallySuppress");
}

WusaCommand ReadWusaCommand(const std::string& arguments) {
    // Unlike the msiexec reader, /warnrestart is read here, as Prompt. Later options overwrite
    // earlier ones.
    WusaCommand command{false, RestartOption::None};
    for (const std::string& word : Words(arguments)) {
        const std::string lower = LowerAscii(word);
        if (lower == "/quiet") command.quiet = true;
        else if (lower.size() > 1 && lower[0] == '/') ReadRestartOption(lower.substr(1), command.restart);
    }
    return command;
}

bool WusaQuiet(const std::string& arguments) { return ReadWusaCommand(arguments).quiet; }

// The line includes the program's own name, which is skipped first. A quoted name ends at its
// closing quote and the character after it; with no closing quote, the whole line is the name.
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
        // Everything after /D= counts as the folder: a later /S sets silentInFolder, not silent,
        // and /s is ignored. Only an unquoted /D= is matched.
        if (commandLine.compare(at, 3, "/D=") == 0) inFolder = true;
        if (word == "/S") (inFolder ? command.silentInFolder : command.silent) = true;
        if (word == "/s" && !inFolder) command.lowerCaseSilent = true;
        at = end;
    }
    return command;
}

// Words are split at blanks with no quote handling and compared without regard to case. /silent
// and /verysilent both set silent.
InnoCommand ReadInnoCommand(const std::string& arguments) {
    InnoCommand command{false, false, false, false};
    std::size_t at = 0;
    while (at < arguments.size()) {
        const std::size_t start = arguments.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        std::size_t end = arguments.find_first_of(" \t", start);
        if (end == std::string::npos) end = arguments.size();
        const std::string word = LowerAscii(arguments.substr(start, end - start));
        if (word == "/silent" || word == "/verysilent") command.silent = true;
        if (word == "/verysilent") command.verySilent = true;
        if (word == "/suppressmsgboxes") command.suppressMessageBoxes = true;
        if (word == "/norestart") command.noRestart = true;
        at = end;
    }
    return command;
}

BundleCommand ReadBundleCommand(const std::string& arguments) {
    // Display stays Full unless an option sets it, and the last display option read wins.
    // /warnrestart is not read.
    BundleCommand command{BundleCommand::Display::Full, RestartOption::None};
    for (const std::string& word : Words(arguments)) {
        if (!IsOption(word)) continue;
        const std::string name = LowerAscii(word.substr(1));
        if (name == "q" || name == "quiet" || name == "s" || name == "silent")
            command.display = BundleCommand::Display::None;
        else if (name == "passive")
            command.display = BundleCommand::Display::Passive;
        else if (name != "warnrestart")
            ReadRestartOption(name, command.restart);
    }
    return command;
}

namespace {

// A word of an InstallShield launcher's command line: from `at` to `end`.
struct Span {
    std::size_t at, end;
};

// Splits at blanks outside quotes; inside quotes \" is a quote of the value.
// False when a quote is left open.
bool InstallShieldWords(const std::string& line, std::vector<Span>& words) {
    // Inside quotes, \" does not close them. For example, /v"A=\"x y\"" is one word. Blanks
    // outside quotes end a word.
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            if (quoted && line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
                i += 2;
                continue;
            }
            if (line[i] == '"') quoted = !quoted;
            ++i;
        }
        // The spans found before the open quote stay in words, but the line is marked unreadable.
        if (quoted) return false;
        words.push_back(Span{at, i});
    }
    return true;
}

// A value as the launcher takes it: its quotes removed, \" as a quote.
std::string InstallShieldValue(const std::string& raw) {
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '"') {
            value += '"';
            ++i;
        } else if (raw[i] != '"') {
            value += raw[i];
        }
    }
    return value;
}

}  // namespace

InstallShieldCommand ReadInstallShieldCommand(const std::string& arguments) {
    // /f1 takes the text after those three characters, with quotes removed. Each /v is counted,
    // but only the last one's arguments and span are kept. msiQuoted is true when that value is
    // wholly wrapped in quotes.
    InstallShieldCommand command{true, false, false, 0, "", 0, 0, false, false, ""};
    std::vector<Span> words;
    command.readable = InstallShieldWords(arguments, words);
    for (const Span& span : words) {
        const std::string word = arguments.substr(span.at, span.end - span.at);
        if (!IsOption(word)) continue;
        const std::string name = LowerAscii(word.substr(1));
        if (name == "s") {
            command.silent = true;
        } else if (name == "r") {
            command.record = true;
        } else if (name.compare(0, 2, "f1") == 0) {
            command.responseFileGiven = true;
            command.responseFile = InstallShieldValue(word.substr(3));
        } else if (name[0] == 'v') {
            const std::string raw = word.substr(2);
            ++command.msiOptions;
            command.msiArguments = InstallShieldValue(raw);
            command.msiAt = span.at;
            command.msiEnd = span.end;
            command.msiQuoted = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
        }
    }
    return command;
}

namespace {

bool QuotesBalanced(const std::string& text) {
    std::size_t quotes = 0;
    for (char c : text) quotes += c == '"';
    return quotes % 2 == 0;
}

// msiexec's switches, or what an InstallShield launcher passes it: what to
// add for no user interface and no restart; false when it cannot be said.
bool MsiexecAdditions(const std::string& arguments, bool asProperty, std::string& added) {
    // Refuses when an explicit display option still shows a dialog, when a restart option other
    // than /norestart is given, or when REBOOT has any value but ReallySuppress. Example: "/i
    // a.msi /qb" adds " /norestart", or " REBOOT=ReallySuppress" when asProperty.
    const MsiexecCommand command = ReadMsiexecCommand(arguments);
    using Ui = MsiexecCommand::Ui;
    if (!command.uiOption.empty() && (command.ui == Ui::Full || command.ui == Ui::EndDialog))
        return false;
    if (command.restart != RestartOption::None && command.restart != RestartOption::No)
        return false;
    if (!command.reboot.empty() && !EqualsIgnoringCase(command.reboot, "ReallySuppress"))
        return false;
    added.clear();
    if (command.uiOption.empty()) added += " /qn";
    if (MsiexecMayRestart(command)) added += asProperty ? " REBOOT=ReallySuppress" : " /norestart";
    return true;
}

bool MsiexecQuiet(const std::string& arguments) {
    const MsiexecCommand command = ReadMsiexecCommand(arguments);
    using Ui = MsiexecCommand::Ui;
    // Requires an explicit display option; a line with none shows the full UI.
    return !command.uiOption.empty() && command.ui != Ui::Full && command.ui != Ui::EndDialog &&
           !MsiexecMayRestart(command);
}

bool AddToMsiexec(const std::string& arguments, std::string& quiet) {
    const MsiexecCommand command = ReadMsiexecCommand(arguments);
    std::string added;
    // Help, a missing action or unbalanced quotes leave the line as it is. So does an empty
    // addition, meaning it is already quiet.
    if (!QuotesBalanced(arguments) || command.help || command.action.empty() ||
        !MsiexecAdditions(arguments, false, added) || added.empty())
        return false;
    quiet = arguments + added;
    const MsiexecCommand result = ReadMsiexecCommand(quiet);
    // The reread must keep the same action and packages, so an addition can never be taken as a
    // value of the option before it.
    return MsiexecQuiet(quiet) && result.action == command.action &&
           result.packages == command.packages && !result.help;
}

bool AddToWusa(const std::string& arguments, std::string& quiet) {
    const WusaCommand command = ReadWusaCommand(arguments);
    // /forcerestart, /promptrestart or /warnrestart cannot be overridden by appending, so the line
    // is refused.
    if (!QuotesBalanced(arguments) ||
        (command.restart != RestartOption::None && command.restart != RestartOption::No))
        return false;
    quiet = arguments + (command.quiet ? "" : " /quiet") +
            (command.restart == RestartOption::No ? "" : " /norestart");
    const WusaCommand result = ReadWusaCommand(quiet);
    return quiet != arguments && result.quiet && result.restart == RestartOption::No;
}

// /S before any /D=, which takes the rest of the line.
bool AddToNsis(const std::string& arguments, std::string& quiet) {
    // "x" fills the slot of the program's name that ReadNsisCommand skips. For example, " /NCRC
    // /D=C:\App" becomes " /NCRC /S /D=C:\App". A /D= with no blank before it is not found. /S
    // then lands after it, and the reread rejects the result.
    const NsisCommand command = ReadNsisCommand("x" + arguments);
    if (command.silent || command.silentInFolder) return false;
    const std::size_t folder = arguments.find(" /D=");
    quiet = folder == std::string::npos ? arguments + " /S"
                                        : arguments.substr(0, folder) + " /S" +
                                              arguments.substr(folder);
    return ReadNsisCommand("x" + quiet).silent;
}

bool AddToInno(const std::string& arguments, std::string& quiet) {
    // Existing /silent counts, so /VERYSILENT is added only when neither is present. A line that
    // already has all three is reported as false, because nothing changed.
    const InnoCommand command = ReadInnoCommand(arguments);
    quiet = arguments + (command.silent ? "" : " /VERYSILENT") +
            (command.suppressMessageBoxes ? "" : " /SUPPRESSMSGBOXES") +
            (command.noRestart ? "" : " /NORESTART");
    const InnoCommand result = ReadInnoCommand(quiet);
    return quiet != arguments && result.silent && result.suppressMessageBoxes && result.noRestart;
}

bool AddToBundle(const std::string& arguments, std::string& quiet) {
    // /passive already counts as not Full, so /quiet is added only when no display option was
    // read.
    const BundleCommand command = ReadBundleCommand(arguments);
    // CommandLineToArgvW reads \" as a quote inside a word: not worth guessing.
    if (!QuotesBalanced(arguments) || arguments.find("\\\"") != std::string::npos ||
        (command.restart != RestartOption::None && command.restart != RestartOption::No))
        return false;
    quiet = arguments + (command.display == BundleCommand::Display::Full ? " /quiet" : "") +
            (command.restart == RestartOption::No ? "" : " /norestart");
    const BundleCommand result = ReadBundleCommand(quiet);
    return quiet != arguments && result.display != BundleCommand::Display::Full &&
           result.restart == RestartOption::No;
}

// /s before /v (the launcher's last option); /qn and REBOOT=ReallySuppress
// into what /v passes, or a /v"/qn REBOOT=ReallySuppress" of its own.
bool AddToInstallShieldMsi(const std::string& arguments, std::string& quiet) {
    // Recording with /r and more than one /v are refused. With no /v, " /s" and a /v carrying both
    // switches are appended. For example, "" becomes ` /s /v"/qn REBOOT=ReallySuppress"`.
    const InstallShieldCommand command = ReadInstallShieldCommand(arguments);
    if (!command.readable || command.record || command.msiOptions > 1) return false;
    std::string inside = " /qn REBOOT=ReallySuppress";
    if (command.msiOptions == 1 && !MsiexecAdditions(command.msiArguments, true, inside))
        return false;
    const std::size_t sAt = command.msiOptions == 1 ? command.msiAt : arguments.size();
    // With a /v present, "/s " goes right before that /v word at msiAt. With none, " /s" goes at
    // the end.
    const std::string s = command.silent ? "" : command.msiOptions == 1 ? "/s " : " /s";
    if (command.msiOptions == 0) {
        quiet = arguments + s + " /v\"" + inside.substr(1) + "\"";
    } else if (inside.empty()) {
        quiet = arguments.substr(0, sAt) + s + arguments.substr(sAt);
    } else if (command.msiQuoted) {
        // The additions go before the closing quote. For example, /v"A=1" becomes /s /v"A=1 /qn
        // REBOOT=ReallySuppress".
        const std::size_t close = command.msiEnd - 1;
        quiet = arguments.substr(0, sAt) + s + arguments.substr(sAt, close - sAt) + inside +
                arguments.substr(close);
    } else {
        const std::string raw = arguments.substr(command.msiAt + 2, command.msiEnd - command.msiAt - 2);
        // An unquoted value is wrapped in new quotes, so any quote already in it would unbalance
        // them; that case is refused.
        if (raw.find('"') != std::string::npos) return false;
        quiet = arguments.substr(0, sAt) + s + arguments.substr(sAt, 2) + "\"" + raw + inside +
                "\"" + arguments.substr(command.msiEnd);
    }
    const InstallShieldCommand result = ReadInstallShieldCommand(quiet);
    // The result must read as one /v whose msiexec arguments are quiet on their own, as well as
    // launcher-silent.
    return quiet != arguments && result.readable && result.silent && result.msiOptions == 1 &&
           MsiexecQuiet(result.msiArguments);
}

bool AddToInstallScript(const std::string& arguments, bool responseFileThere,
                        std::string& quiet) {
    const InstallShieldCommand command = ReadInstallShieldCommand(arguments);
    // Only /s is added, and only when the caller reports responseFileThere. A line already silent
    // is refused.
    if (!command.readable || command.record || command.silent || !responseFileThere) return false;
    quiet = arguments + " /s";
    return ReadInstallShieldCommand(quiet).silent;
}

}  // namespace

bool QuietArguments(QuietTarget target, const std::string& arguments, bool responseFileThere,
                    std::string* quiet) {
    std::string line;
    bool known = false;
    switch (target) {
        case QuietTarget::Msiexec: known = AddToMsiexec(arguments, line); break;
        case QuietTarget::Wusa: known = AddToWusa(arguments, line); break;
        case QuietTarget::Nsis: known = AddToNsis(arguments, line); break;
        case QuietTarget::Inno: known = AddToInno(arguments, line); break;
        case QuietTarget::Bundle: known = AddToBundle(arguments, line); break;
        case QuietTarget::InstallScript:
            known = AddToInstallScript(arguments, responseFileThere, line);
            break;
        case QuietTarget::InstallShieldMsi: known = AddToInstallShieldMsi(arguments, line); break;
    }
    // quiet must not be null. It is emptied whenever no quieted line is known.
    quiet->assign(known ? line : "");
    return known;
}
