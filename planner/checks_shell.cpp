// Commands of the command shell in a command line: the words cmd itself
// understands (start, call...) written as if they were programs, and the
// command that cmd /c runs, whose installer is checked as an item's is.
#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "planner/checks.h"

namespace {

// cmd's own commands: Windows has no program of these names (Wine ships a
// start.exe of its own, so under Wine `start` happens to work).
const char* const ShellCommands[] = {
    "assoc", "break", "call", "cd",    "chdir",  "cls",   "color", "copy",   "date",
    "del",   "dir",   "echo", "endlocal", "erase", "for", "ftype", "goto",   "if",
    "md",    "mkdir", "mklink", "move", "path",  "pause", "popd",  "pushd",  "rd",
    "ren",   "rename", "rmdir", "set", "setlocal", "shift", "start", "time", "title",
    "type",  "ver",   "verify", "vol"};

// The shell command a line starts with, lower case; empty when it names a
// program (a folder, an extension, or a name cmd does not know).
std::string ShellCommandOf(const std::string& line) {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    const std::string word = LowerAscii(line.substr(start, end - start));
    for (const char* command : ShellCommands)
        if (word == command) return word;
    return "";
}

bool IsShell(const StartedProgram& started) {
    return started.starts != Starts::No && LowerAscii(FileNameOf(started.program)) == "cmd.exe";
}

// Where the command after cmd's /c (or /k) begins in its arguments, or npos.
// cmd's own switches (/q, /d, /s, /a, /u, /e:..., /v:..., /f:..., /t:...)
// may come before it.
std::size_t ShellCommandAt(const std::string& arguments, bool& stripsQuotesAlways) {
    stripsQuotesAlways = false;
    std::size_t i = 0;
    while (i < arguments.size()) {
        while (i < arguments.size() && (arguments[i] == ' ' || arguments[i] == '\t')) ++i;
        if (i + 1 >= arguments.size() || arguments[i] != '/') return std::string::npos;
        const char option = char(arguments[i + 1] | 0x20);
        if (option == 'c' || option == 'k') return i + 2;
        if (option == 's') stripsQuotesAlways = true;
        // The rest of the switch (/e:on), up to a blank or the next switch.
        i += 2;
        while (i < arguments.size() && arguments[i] != ' ' && arguments[i] != '\t' &&
               arguments[i] != '/')
            ++i;
    }
    return std::string::npos;
}

// The command cmd runs, with the quotes it removes removed: cmd keeps the
// quotes only around a lone quoted program path (exactly two quotes, a blank
// between them, and no /s); otherwise it removes the first quote and the last.
// `exact` says whether the command is the text of the line as written.
std::string ShellCommandText(const std::string& written, bool stripsQuotesAlways, bool& exact) {
    std::size_t start = 0;
    while (start < written.size() && (written[start] == ' ' || written[start] == '\t')) ++start;
    std::string command = written.substr(start);
    while (!command.empty() && (command.back() == ' ' || command.back() == '\t')) command.pop_back();
    exact = true;
    if (command.empty() || command[0] != '"') return command;
    std::size_t quotes = 0;
    for (char c : command) quotes += c == '"';
    const std::size_t second = command.find('"', 1);
    const std::string between = second == std::string::npos ? "" : command.substr(1, second - 1);
    const bool keeps = !stripsQuotesAlways && quotes == 2 &&
                       between.find_first_of(" \t") != std::string::npos &&
                       between.find_first_of("&<>()@^|") == std::string::npos &&
                       NamesAProgram(between);
    if (keeps) return command;
    exact = false;
    const std::size_t last = command.rfind('"');
    command.erase(last, 1);
    command.erase(0, 1);
    return command;
}

}  // namespace

bool CheckShellCommand(const CheckContext& context, const CheckedCommand& command,
                       StartedProgram& started) {
    const std::string builtin = ShellCommandOf(command.line);
    if (builtin.empty()) return false;
    const std::string through = "cmd /c " + Trimmed(command.line);
    const std::optional<PlanFix> fix = command.PathFix(through);
    const bool found = !started.imageFile.empty();
    if (!found) {
        started.starts = Starts::No;
        started.remark = "not started: " + builtin + " is a command of cmd, not a program";
    }
    context.Warn(command.item.number, "shell-command",
                 command.Written() + " starts with " + builtin +
                     ", a command of the command shell (cmd), not a program: Windows has no " +
                     builtin + ".exe, so " +
                     (found ? "the " + started.program + " of this image starts instead"
                            : command.NothingStarts()) +
                     " (Wine ships a start.exe of its own, so a test under Wine can hide this); "
                     "have cmd run it: " +
                     (fix ? fix->key + "=" + fix->value : command.Key() + "=" + through) + ".",
                 fix);
    return true;
}

void CheckShell(const CheckContext& context, const CheckedCommand& command,
                StartedProgram& started) {
    const int n = command.item.number;
    if (!IsShell(started) || command.shell) return;
    const std::string arguments = command.line.substr(started.argumentsAt);
    bool stripsQuotesAlways;
    const std::size_t at = ShellCommandAt(arguments, stripsQuotesAlways);
    if (at == std::string::npos) return;
    bool exact;
    const std::string inner = ShellCommandText(arguments.substr(at), stripsQuotesAlways, exact);
    if (inner.empty() || !ShellCommandOf(inner).empty()) return;

    // The Path before the command: up to /c and the blanks after it.
    std::size_t innerAt = started.argumentsAt + at;
    while (innerAt < command.line.size() &&
           (command.line[innerAt] == ' ' || command.line[innerAt] == '\t'))
        ++innerAt;
    const CheckedCommand shell{command.item, inner, command.wait, &command,
                               command.prefix + command.line.substr(0, innerAt),
                               exact && command.exact};
    StartedProgram run;
    const ProgramSplit split = SplitCommandLine(inner);
    if (split.candidates.empty() || split.unbalanced) return;
    run.program = split.candidates[split.intended];
    run.argumentsAt = split.argumentsAt;
    run.starts = Starts::Yes;
    if (context.image) {
        const ProgramLookup lookup = LookUpProgram(*context.image, run.program, Starter{"cmd", ""});
        if (lookup.result == ProgramLookup::Found) run.imageFile = lookup.hostPath;
    }
    // A file that is no program (a script, a document) cmd opens with the
    // program it belongs to: not looked into here.
    const std::string extension = ExtensionOf(run.program);
    // cmd opens a package as Explorer would: Windows Installer with its full
    // user interface, which no switch can quiet from here.
    if (extension == ".msi" || extension == ".msp") {
        started.waitsForAClick = true;
        context.Warn(n, "installer-not-silent",
                     command.Subject() + " has cmd open " + run.program +
                         ", which Windows Installer then shows with its full user interface: "
                         "its dialogs wait for a click (whether cmd waits for them too is not "
                         "told here); run it through msiexec instead: " + command.Key() + "=msiexec " +
                         (extension == ".msp" ? "/p " : "/i ") +
                         (run.program.find(' ') != std::string::npos ? Quote(run.program)
                                                                     : run.program) +
                         inner.substr(split.argumentsAt) + " /qn.");
        return;
    }
    if (!NamesAProgram(run.program) && extension != ".msi" && extension != ".msp") return;
    CheckInstaller(context, shell, run);
    if (run.waitsForAClick) started.waitsForAClick = true;
}
