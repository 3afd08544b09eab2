// The program each item starts: how Windows reads the command line installseq
// gets (companion/command_line.h), and, with --root, where the program is
// found in the image (image.h).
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

void AddRemark(PlannedItem& item, const std::string& remark) {
    item.remark += (item.remark.empty() ? "" : "; ") + remark;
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

std::string Key(const PlannedItem& item) { return "Path" + std::to_string(item.number); }

// The names Windows tries before the one it starts, for the text.
std::string TriedBefore(const ProgramSplit& split, int before) {
    std::string tried;
    for (int i = 0; i < before; ++i) tried += (i ? ", " : "") + split.candidates[i];
    return tried;
}

// The item whose quotes around the whole value were removed: what Windows
// does with what is left, and the warning that says so.
void PlanStrippedQuotes(const CheckContext& context, PlannedItem& item, const ListKey& written,
                        const ProgramSplit& split, int found) {
    const std::string meant = SplitCommandLine(written.value).candidates.at(0);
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
        item.program = meant;
        item.starts = Starts::No;
        item.remark = std::string("not started: ") + removed;
    } else if (meantAt >= 0) {
        consequence = "Windows tries " + TriedBefore(split, meantAt) +
                      " first (a program there would start instead)";
        item.program = meant;
        item.remark = "Windows first tries " + TriedBefore(split, meantAt);
    } else if (clean >= 0) {
        consequence = "Windows looks for " + split.candidates[clean] +
                      " and then only for names that hold a quote, which no file can have: " +
                      meant + " is not started";
        item.program = split.candidates[clean];
        item.starts = Starts::NotChecked;
        item.remark = std::string("starts only if it exists: ") + removed;
    } else {
        consequence = "nothing is started: every name Windows tries holds a quote, which no "
                      "file name can have";
        item.program = meant;
        item.starts = Starts::No;
        item.remark = std::string("not started: ") + removed;
    }
    context.Warn(item.number, "quotes-stripped",
                 Key(item) + " is written " + Quote(written.value) +
                     ": the profile functions remove the quotes around a whole value, so "
                     "installseq gets " + Quote(item.path) + " and " + consequence +
                     "; put another pair of quotes around the whole value: " + Key(item) + "=\"" +
                     written.value + "\".");
}

void WarnUnquotedSpaces(const CheckContext& context, PlannedItem& item, const ProgramSplit& split,
                        int found) {
    if (split.quoted || (split.intended == 0 && found <= 0)) return;
    const int before = found >= 0 ? found : split.intended;
    if (before > 0) AddRemark(item, "Windows first tries " + TriedBefore(split, before));
    context.Warn(item.number, "path-unquoted-spaces",
                 Key(item) + " has a program path with a blank and no quotes: Windows tries " +
                     split.candidates[0] + " first and may start a different program (a known " +
                     "way to plant one); put the program path in double quotes.");
}

// A program that is not in the image: why, in the words that fit the cause.
void WarnNotFound(const CheckContext& context, PlannedItem& item, const ProgramLookup& lookup) {
    const std::string n = std::to_string(item.number);
    const std::string& program = item.program;
    if (!lookup.onlyIn64BitSystem.empty()) {
        const bool bare = program.find_first_of("\\/") == std::string::npos;
        item.remark = "not started: the 32-bit installseq sees SysWOW64 for System32";
        context.Warn(item.number, "wow64-redirected",
                     "Item " + n + " starts " + program + ", which only the 64-bit " +
                         (bare ? lookup.onlyIn64BitSystem : std::string("System32")) +
                         " holds: the 32-bit installseq on 64-bit Windows sees SysWOW64 there, "
                         "so nothing is started" +
                         (bare ? " (unless installseq's own folder, the current folder or PATH "
                                 "holds one)"
                               : "") +
                         "; write C:\\Windows\\Sysnative\\" + FileNameOf(program) +
                         " (which a 32-bit program sees as the real System32), or run the list "
                         "with the 64-bit installseq.");
        return;
    }
    item.remark = "not found";
    const std::string where = lookup.sysnativeUnseen
                                  ? ": C:\\Windows\\Sysnative is there only for 32-bit programs "
                                    "on 64-bit Windows, and the " +
                                        std::to_string(context.image->bits) + "-bit installseq" +
                                        (context.image->windows64 ? "" : " on 32-bit Windows") +
                                        " finds nothing in it"
                                  : ", which is not found below " + context.image->root +
                                        " (standing for C:\\)";
    context.Warn(item.number, "program-not-found",
                 "Item " + n + " starts " + program + where +
                     ": nothing is started and the item is passed over; fix Path" + n +
                     " or add the program to the image.");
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
                              std::string& candidate) {
    const std::string written = ExtensionlessName(path, candidate);
    if (!written.empty()) {
        const ProgramLookup asWritten = LookUpProgram(image, written);
        if (asWritten.result == ProgramLookup::Found) {
            candidate = written;
            return asWritten;
        }
    }
    return LookUpProgram(image, candidate);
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

void CheckProgram(const CheckContext& context, PlannedItem& item) {
    const int n = item.number;
    const ProgramSplit split = SplitCommandLine(item.path);
    item.starts = Starts::No;
    if (split.candidates.empty()) return;  // path-missing says why
    item.program = split.candidates[split.intended];
    item.starts = Starts::Yes;

    if (split.unbalanced) {
        item.program = item.program.substr(1);
        item.starts = Starts::No;
        item.remark = "not started: the quote before it is not closed";
        context.Warn(n, "unbalanced-quote",
                     Key(item) + " opens a quote that nothing closes: Windows does not document "
                     "such a command line, and under Wine nothing is started (the quote is read "
                     "as part of the program's name); close the quote after " + item.program +
                     ".");
        return;
    }
    const std::string arguments = item.path.substr(split.argumentsAt);
    const std::string inArguments = EnvironmentVariableIn(arguments);
    if (!inArguments.empty() && !IsCommandShell(item.program))
        context.Warn(n, "env-var-in-arguments",
                     Key(item) + " passes " + inArguments + " to the program, which gets it as "
                     "written: CreateProcessA expands no environment variables (only a command "
                     "shell does); write the value out, or run the command as cmd /c ... .");
    const std::string inProgram = EnvironmentVariableIn(item.program);
    if (!inProgram.empty()) {
        item.starts = Starts::No;
        item.remark = "not started: " + inProgram + " is not expanded";
        context.Warn(n, "env-var-not-expanded",
                     Key(item) + " names its program with " + inProgram +
                         ": CreateProcessA expands no environment variables, so it looks for a "
                         "file of that very name and nothing is started; write the path out "
                         "(such as C:\\Windows for %SystemRoot%).");
        return;
    }

    const ListKey* written = FindKey(context.listSection, Key(item));
    const bool stripped = QuotesStrippedBreakIt(written, item.path, split);
    int found = -1;
    ProgramLookup intended{ProgramLookup::NotFound, "", false, "", "", false, "", {}};
    if (context.image) {
        // Windows starts the first of the names that exists.
        for (std::size_t i = 0; i < split.candidates.size() && found < 0; ++i) {
            std::string candidate = split.candidates[i];
            const ProgramLookup lookup = LookUpCandidate(*context.image, item.path, candidate);
            if (int(i) == split.intended) intended = lookup;
            if (lookup.result == ProgramLookup::Found) {
                found = int(i);
                item.program = candidate;
                item.remark = FoundRemark(candidate, lookup);
                item.imageFile = lookup.hostPath;
            }
        }
    }
    if (stripped) {
        PlanStrippedQuotes(context, item, *written, split, found);
        return;
    }
    bool nameable = false;
    for (const std::string& candidate : split.candidates)
        nameable = nameable || CouldNameAFile(candidate);
    if (!nameable) {
        item.starts = Starts::No;
        item.remark = "not started: no file name can hold a quote, a wildcard, < > or |";
        return;
    }
    if (context.image && found < 0) {
        if (intended.result == ProgramLookup::NotChecked && intended.onlyIn64BitSystem.empty()) {
            item.starts = Starts::NotChecked;
            item.remark = "not checked: " + intended.notLookedAt + " cannot be looked at here";
        } else {
            item.starts = Starts::No;
            WarnNotFound(context, item, intended);
        }
    }
    WarnUnquotedSpaces(context, item, split, found);
}
