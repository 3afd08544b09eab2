// The program a command line starts: how Windows reads the command line
// installseq gets, or the one installwait runs for an item
// (companion/command_line.h), and, with --root, where the program is found in
// the image (image.h).
#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "planner/checks.h"

namespace {

// The first %NAME% in text, or empty. CreateProcessA expands no environment
// variables: such a name stays as it is written.
std::string EnvironmentVariableIn(const std::string& text) {
    const std::size_t open = text.find('%');
    if (open == std::string::npos) return "";
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos || close == open + 1) return "";
    return text.substr(open, close - open + 1);
}

bool IsCommandShell(const std::string& program) {
    return LowerAscii(FileNameOf(program)) == "cmd.exe";
}

void AddRemark(StartedProgram& started, const std::string& remark) {
    started.remark += (started.remark.empty() ? "" : "; ") + remark;
}

// Quotes around the whole value that the profile functions remove, where that
// breaks the command line: the pair belonged to the program path, and what is
// left holds a stray quote or a program path with unquoted blanks.
bool QuotesStrippedBreakIt(const ListKey* written, const std::string& value,
                           const ProgramSplit& split) {
    if (!written || written->value.size() < 2 || written->value[0] != '"' ||
        written->value.back() != '"')
        return false;
    return !split.quoted && (value.find('"') != std::string::npos || split.intended > 0);
}

// The names Windows tries before the one it starts, for the text.
std::string TriedBefore(const ProgramSplit& split, int before) {
    std::string tried;
    for (int i = 0; i < before; ++i) tried += (i ? ", " : "") + split.candidates[i];
    return tried;
}

std::size_t CountQuotes(const std::string& text) {
    std::size_t quotes = 0;
    for (char c : text) quotes += c == '"';
    return quotes;
}

// An unquoted command line written as meant: the intended program's path as
// written, in quotes where it holds a blank, and the arguments after it; a
// quote that the arguments open and that the reading took away (it closed the
// quotes around the whole value) is given back at the end. Empty when the
// program meant is only a guess.
std::string ProgramQuoted(const std::string& line, const ProgramSplit& split) {
    if (split.quoted || !split.intendedByName || split.candidates.empty()) return "";
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    const std::size_t end = split.candidateEnds[split.intended];
    const std::string program = line.substr(start, end - start);
    std::string arguments = line.substr(end);
    while (!arguments.empty() && (arguments.back() == ' ' || arguments.back() == '\t'))
        arguments.pop_back();
    if (CountQuotes(arguments) % 2 == 1) arguments += '"';
    const bool blank = program.find_first_of(" \t") != std::string::npos;
    const std::string meant = (blank ? "\"" + program + "\"" : program) + arguments;
    // The line as meant must start the same program with those arguments.
    const ProgramSplit check = SplitCommandLine(meant);
    if (check.candidates.empty() || check.candidates[check.intended] != split.candidates[split.intended] ||
        meant.substr(check.argumentsAt) != arguments)
        return "";
    return meant;
}

// Whether a command line starts with a quoted program path that names a
// program and holds nothing else (no arguments, no quote, no "/").
bool SoundAsWritten(const std::string& line) {
    const ProgramSplit split = SplitCommandLine(line);
    if (!split.quoted || split.unbalanced || split.candidates.empty()) return false;
    const std::string& program = split.candidates[0];
    if (!NamesAProgram(program) || !CouldNameAFile(program) ||
        program.find('/') != std::string::npos)
        return false;
    for (std::size_t i = 1; i < program.size(); ++i)
        if ((program[i] == ' ' || program[i] == '\t') && NamesAProgram(program.substr(0, i)))
            return false;
    return true;
}

// The fix's words: "Path4=<value>".
std::string Written(const PlanFix& fix) { return fix.key + "=" + fix.value; }

// The item whose quotes around the whole value were removed: what Windows
// does with what is left, and the warning that says so.
void PlanStrippedQuotes(const CheckContext& context, const CheckedCommand& command,
                        StartedProgram& started, const ListKey& written, const ProgramSplit& split,
                        int found) {
    // What the writer meant: the program that the line names by its
    // extension, or else the first name the quoted value gives.
    const std::string meant = split.intendedByName
                                  ? split.candidates[split.intended]
                                  : SplitCommandLine(written.value).candidates.at(0);
    int meantAt = -1, clean = -1;
    for (std::size_t i = 0; i < split.candidates.size(); ++i) {
        if (meantAt < 0 && split.candidates[i] == meant) meantAt = int(i);
        if (clean < 0 && CouldNameAFile(split.candidates[i])) clean = int(i);
    }
    const char removed[] = "the quotes around the whole value are removed";
    std::string consequence;
    if (found >= 0) {
        consequence = found == meantAt ? "Windows tries " + TriedBefore(split, found) +
                                             " first (a program there would start instead)"
                                       : "Windows starts " + split.candidates[found] +
                                             " instead of " + meant;
    } else if (context.image) {
        consequence = "nothing is started";
        started.program = meant;
        started.starts = Starts::No;
        started.remark = std::string("not started: ") + removed;
    } else if (meantAt >= 0) {
        consequence = "Windows tries " + TriedBefore(split, meantAt) +
                      " first (a program there would start instead)";
        started.program = meant;
        started.argumentsAt = split.candidateEnds[meantAt];
        started.remark = "Windows first tries " + TriedBefore(split, meantAt);
    } else if (clean >= 0) {
        consequence = "Windows looks for " + split.candidates[clean] +
                      " and then only for names that hold a quote, which no file can have: " +
                      meant + " is not started";
        started.program = split.candidates[clean];
        started.argumentsAt = split.candidateEnds[clean];
        started.starts = Starts::NotChecked;
        started.remark = std::string("starts only if it exists: ") + removed;
    } else {
        consequence = "nothing is started: every name Windows tries holds a quote, which no "
                      "file name can have";
        started.program = meant;
        started.starts = Starts::No;
        started.remark = std::string("not started: ") + removed;
    }
    const std::string& line = command.line;
    if (meantAt >= 0 && CountQuotes(line.substr(split.candidateEnds[meantAt])) % 2 == 1)
        consequence += ", and its arguments lose their last quote";
    // A package named as the program starts nothing however it is quoted:
    // not-a-program says what to write.
    std::string asMeant =
        meantAt == split.intended && NamesAProgram(meant) ? ProgramQuoted(line, split) : "";
    // The value as written is the command line meant: a quoted program path
    // (that holds no arguments) and its arguments.
    if (SoundAsWritten(written.value)) asMeant = written.value;
    const std::optional<PlanFix> fix = asMeant.empty() ? std::nullopt : command.PathFix(asMeant);
    const std::string said = command.Key() + " is written " + Quote(written.value) +
                             ": the profile functions remove the quotes around a whole value, "
                             "so installseq gets " + Quote(line) + " and " + consequence + "; ";
    if (fix && asMeant == written.value)
        context.Warn(command.item.number, "quotes-stripped",
                     said + "put another pair of quotes around the whole value, for the reading "
                            "to remove: " + Written(*fix) + ".",
                     *fix);
    else if (fix)
        context.Warn(command.item.number, "quotes-stripped",
                     said + "put the quotes around the program path alone" +
                         (fix->value != asMeant ? ", with another pair around the whole value "
                                                  "for the reading to remove"
                                                : "") +
                         ": " + Written(*fix) + ".",
                     *fix);
    else if (meantAt >= 0 && !NamesAProgram(meant))
        context.Warn(command.item.number, "quotes-stripped",
                     said + "write the line that runs " + FileNameOf(meant) +
                         " as not-a-program says, with the quotes around the file's path alone.");
    else
        context.Warn(command.item.number, "quotes-stripped",
                     said + "put the quotes around the program path alone, followed by its "
                            "arguments (and another pair around the whole value if it then "
                            "ends in a quote).");
}

void WarnUnquotedSpaces(const CheckContext& context, const CheckedCommand& command,
                        StartedProgram& started, const ProgramSplit& split, int found) {
    if (split.quoted || (split.intended == 0 && found <= 0)) return;
    // A package or script named as the program: not-a-program says what to
    // write instead.
    if (found < 0 && !NamesAProgram(split.candidates[split.intended])) return;
    const int before = found >= 0 ? found : split.intended;
    if (before > 0) AddRemark(started, "Windows first tries " + TriedBefore(split, before));
    const std::string said =
        command.Written() + " has a program path with a blank and no quotes: Windows tries " +
        split.candidates[0] + " first and may start a different program (a known way to plant "
        "one); ";
    // The fix quotes the program Windows starts now, so the item runs as it
    // does today, only without the names tried before it.
    const std::string asMeant =
        (found < 0 || found == split.intended) ? ProgramQuoted(command.line, split) : "";
    const std::optional<PlanFix> fix = asMeant.empty() ? std::nullopt : command.PathFix(asMeant);
    if (fix)
        context.Warn(command.item.number, "path-unquoted-spaces",
                     said + "put the program path in double quotes" +
                         (fix->value != asMeant ? " (and another pair around the whole value, "
                                                  "which the reading removes)"
                                                : "") +
                         ": " + Written(*fix) + ".",
                     *fix);
    else
        context.Warn(command.item.number, "path-unquoted-spaces",
                     said + "put the program path in double quotes.");
}

// A quoted program path that holds its arguments too ("C:\a b\setup.exe /s"):
// Windows looks for a file of that whole name, a "/" in it taken for a
// folder, and starts nothing.
bool WarnQuotedArguments(const CheckContext& context, const CheckedCommand& command,
                         StartedProgram& started, const ProgramSplit& split, int found) {
    if (!split.quoted || split.unbalanced || found >= 0) return false;
    std::size_t start = 0;
    while (start < command.line.size() && (command.line[start] == ' ' || command.line[start] == '\t'))
        ++start;
    const std::size_t close = split.argumentsAt - 1;  // the closing quote
    const std::string inside = command.line.substr(start + 1, close - start - 1);
    std::size_t blank = std::string::npos;
    for (std::size_t i = 1; i < inside.size() && blank == std::string::npos; ++i)
        if ((inside[i] == ' ' || inside[i] == '\t') && NamesAProgram(inside.substr(0, i)))
            blank = i;
    if (blank == std::string::npos) return false;
    const std::string program = inside.substr(0, blank);
    std::string rest = inside.substr(blank);
    // Without the image, only a "/" in the rest is sure to make no name.
    if (!context.image && rest.find('/') == std::string::npos) return false;
    rest += command.line.substr(split.argumentsAt);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    started.starts = Starts::No;
    started.remark = "not started: the quotes hold its arguments too";
    const std::optional<PlanFix> fix = command.PathFix("\"" + program + "\"" + rest);
    context.Warn(command.item.number, "quotes-hold-arguments",
                 command.Written() + " puts " + Quote(inside) + " in quotes as the program's "
                     "name: Windows looks for a file of that whole name" +
                     (rest.find('/') != std::string::npos ? " (a / in it taken for a folder)" : "") +
                     ", finds none, and " + command.NothingStarts() + "; close the quote after " +
                     FileNameOf(program) + (fix ? ": " + Written(*fix) + "." : "."),
                 fix);
    return true;
}

// A program that is not in the image: why, in the words that fit the cause.
void WarnNotFound(const CheckContext& context, const CheckedCommand& command,
                  StartedProgram& started, const ProgramLookup& lookup) {
    const std::string& program = started.program;
    const std::string starter = command.Starter();
    const std::string nothing =
        command.wait ? command.NothingStarts() : "nothing is started and the item is passed over";
    if (!lookup.onlyIn64BitSystem.empty()) {
        const bool bare = program.find_first_of("\\/") == std::string::npos;
        started.remark = "not started: the 32-bit " + starter + " sees SysWOW64 for System32";
        context.Warn(command.item.number, "wow64-redirected",
                     command.Subject() + " starts " + program + ", which only the 64-bit " +
                         (bare ? lookup.onlyIn64BitSystem : std::string("System32")) +
                         " holds: the 32-bit " + starter + " on 64-bit Windows sees SysWOW64 "
                         "there, so " + (command.wait ? nothing : "nothing is started") +
                         (bare ? " (unless " + starter + "'s own folder, the current folder or "
                                 "PATH holds one)"
                               : "") +
                         "; write C:\\Windows\\Sysnative\\" + FileNameOf(program) +
                         " (which a 32-bit program sees as the real System32), or run the list "
                         "with the 64-bit installseq" +
                         (command.wait ? " and installwait." : "."));
        return;
    }
    started.remark = "not found";
    const std::string where = lookup.sysnativeUnseen
                                  ? ": C:\\Windows\\Sysnative is there only for 32-bit programs "
                                    "on 64-bit Windows, and the " +
                                        std::to_string(context.image->bits) + "-bit " + starter +
                                        (context.image->windows64 ? "" : " on 32-bit Windows") +
                                        " finds nothing in it"
                                  : ", which is not found below " + context.image->root +
                                        " (standing for C:\\)";
    context.Warn(command.item.number, "program-not-found",
                 command.Subject() + " starts " + program + where + ": " + nothing + "; fix " +
                     command.Key() + " or add the program to the image.");
}

// The name as the command line writes it, where SplitCommandLine added
// ".exe" to a name with a folder and no extension; empty otherwise.
std::string ExtensionlessName(const std::string& path, const std::string& candidate) {
    std::string line = Trimmed(path);
    if (!line.empty() && line[0] == '"') line.erase(0, 1);
    const std::size_t suffix = candidate.size() < 4 ? 0 : candidate.size() - 4;
    if (line.compare(0, candidate.size(), candidate) == 0 || suffix == 0 ||
        candidate.compare(suffix, 4, ".exe") != 0 ||
        candidate.find_first_of("\\/") == std::string::npos)
        return "";
    return candidate.substr(0, suffix);
}

// Looks a candidate up as the program Windows starts. Windows documents that
// it adds ".exe" only to a name without a folder: C:\tools\run starts the file
// run itself. Wine adds ".exe" to that name too and starts the name as it is
// when no run.exe exists. So such a name is looked for as written first, then
// with ".exe": a file found either way starts (the documented one when both
// exist). On return, candidate is the name of the file found.
ProgramLookup LookUpCandidate(const Image& image, const std::string& path,
                              const Starter& starter, std::string& candidate) {
    const std::string written = ExtensionlessName(path, candidate);
    if (!written.empty()) {
        const ProgramLookup asWritten = LookUpProgram(image, written, starter);
        if (asWritten.result == ProgramLookup::Found) {
            candidate = written;
            return asWritten;
        }
    }
    return LookUpProgram(image, candidate, starter);
}

// Where the search for a bare name begins: installwait's folder, when the
// Path names it.
Starter StarterOf(const CheckedCommand& command) {
    Starter starter{command.Starter(), ""};
    if (!command.wait) return starter;
    const std::string& launcher = command.wait->launcher.program;
    const std::size_t slash = launcher.find_last_of("\\/");
    if (slash != std::string::npos) starter.folder = launcher.substr(0, slash);
    return starter;
}

// The remark for a program found where its name alone does not say.
std::string FoundRemark(const std::string& candidate, const ProgramLookup& lookup) {
    if (!lookup.defaultPath.empty())
        return "found in " + lookup.defaultPath + ", a folder of Windows's default PATH";
    if (candidate.find_first_of("\\/") == std::string::npos)
        return "found as " + lookup.windowsPath + " along the search order";
    if (lookup.redirected) return "found as " + lookup.windowsPath + " through WOW64";
    return "";
}

}  // namespace

void CheckProgram(const CheckContext& context, const CheckedCommand& command,
                  StartedProgram& started) {
    const int n = command.item.number;
    const std::string& line = command.line;
    const ProgramSplit split = SplitCommandLine(line);
    started.starts = Starts::No;
    if (split.candidates.empty()) {
        // An empty Path: path-missing says why.
        if (command.wait) started.remark = "not started: the command is empty";
        return;
    }
    started.program = split.candidates[split.intended];
    started.argumentsAt = split.argumentsAt;
    started.starts = Starts::Yes;

    if (split.unbalanced) {
        started.program = started.program.substr(1);
        started.starts = Starts::No;
        started.remark = "not started: the quote before it is not closed";
        context.Warn(n, "unbalanced-quote",
                     command.Written() + " opens a quote that nothing closes: Windows does not "
                     "document such a command line, and under Wine nothing is started (the quote "
                     "is read as part of the program's name); close the quote after " +
                         started.program + ".");
        return;
    }
    // installwait expands the variables in its command itself; installseq
    // expands none.
    std::string unresolved;
    if (command.wait) {
        unresolved = command.UnresolvedIn(started.program);
    } else {
        const std::string inArguments = EnvironmentVariableIn(line.substr(split.argumentsAt));
        if (!inArguments.empty() && !IsCommandShell(started.program) && !IsInstallwait(started))
            context.Warn(n, "env-var-in-arguments",
                         command.Key() + " passes " + inArguments + " to the program, which gets "
                         "it as written: CreateProcessA expands no environment variables (only a "
                         "command shell does); write the value out, or run the command as "
                         "cmd /c ... .");
        const std::string inProgram = EnvironmentVariableIn(started.program);
        if (!inProgram.empty()) {
            started.starts = Starts::No;
            started.remark = "not started: " + inProgram + " is not expanded";
            context.Warn(n, "env-var-not-expanded",
                         command.Key() + " names its program with " + inProgram +
                             ": CreateProcessA expands no environment variables, so it looks for "
                             "a file of that very name and nothing is started; write the path "
                             "out (such as C:\\Windows for %SystemRoot%).");
            return;
        }
    }

    const ListKey* written = command.wait ? nullptr : FindKey(context.listSection, command.Key());
    const bool stripped = QuotesStrippedBreakIt(written, line, split);
    const Starter starter = StarterOf(command);
    int found = -1;
    ProgramLookup intended{ProgramLookup::NotFound, "", false, "", "", false, "", {}};
    if (context.image && unresolved.empty()) {
        // Windows starts the first of the names that exists.
        for (std::size_t i = 0; i < split.candidates.size() && found < 0; ++i) {
            std::string candidate = split.candidates[i];
            const ProgramLookup lookup = LookUpCandidate(*context.image, line, starter, candidate);
            if (int(i) == split.intended) intended = lookup;
            if (lookup.result == ProgramLookup::Found) {
                found = int(i);
                started.program = candidate;
                started.argumentsAt = split.candidateEnds[i];
                started.remark = FoundRemark(candidate, lookup);
                started.imageFile = lookup.hostPath;
            }
        }
    }
    if (stripped) {
        PlanStrippedQuotes(context, command, started, *written, split, found);
        return;
    }
    if (!command.shell && CheckShellCommand(context, command, started)) return;
    bool nameable = false;
    for (const std::string& candidate : split.candidates)
        nameable = nameable || CouldNameAFile(candidate);
    if (!nameable) {
        started.starts = Starts::No;
        started.remark = "not started: no file name can hold a quote, a wildcard, < > or |";
        return;
    }
    if (unresolved.empty() && WarnQuotedArguments(context, command, started, split, found)) return;
    if (!unresolved.empty()) {
        started.starts = Starts::NotChecked;
        started.remark = "not checked: " + unresolved + " is not known here (installwait expands "
                         "it if the run has such a variable)";
    } else if (context.image && found < 0) {
        if (intended.result == ProgramLookup::NotChecked && intended.onlyIn64BitSystem.empty()) {
            started.starts = Starts::NotChecked;
            started.remark = "not checked: " + intended.notLookedAt + " cannot be looked at here";
        } else {
            started.starts = Starts::No;
            WarnNotFound(context, command, started, intended);
        }
    }
    WarnUnquotedSpaces(context, command, started, split, found);
}
