// How Windows splits an item's command line into the program it starts, as
// CreateProcessA does when it is given no application name. Shared by the
// companions: installplan predicts with it which program an item starts,
// installtrace recognises with it which process belongs to which item.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ProgramSplit {
    bool quoted;      // the line starts with a quote
    bool unbalanced;  // ... and no quote closes it (then read as if unquoted)
    // The names Windows tries, in order, each with ".exe" added where the name
    // has no extension; one unless the line is unquoted and has blanks. An
    // unbalanced quote stays part of the names, which no file can then have.
    std::vector<std::string> candidates;
    // Where the arguments would start after each candidate: after its name as
    // written (and the closing quote).
    std::vector<std::size_t> candidateEnds;
    int intended;  // the candidate the writer most likely meant
    // Where the arguments start in the command line: after the intended
    // program's name (and its closing quote).
    std::size_t argumentsAt;
    // The intended candidate is the only one, the first word of a bare name,
    // or the first that ends in a program's or an installer file's extension;
    // false: none does, and the first is taken.
    bool intendedByName;
};
ProgramSplit SplitCommandLine(const std::string& commandLine);

// Whether a name ends in the extension of a program Windows starts (.exe,
// .com, .bat, .cmd), or also of a file an install list may name instead (a
// package, a script, a registry file, a shortcut), without regard to case.
bool NamesAProgram(const std::string& name);
bool NamesAnInstallerFile(const std::string& name);

// The last part of a Windows path (after the last \ or /), as written.
std::string FileNameOf(const std::string& windowsPath);

// The file names, lower case, that a command line may start: each candidate's,
// and cmd.exe for a batch file, which Windows runs through it.
std::vector<std::string> ProgramsOf(const std::string& commandLine);

// Whether a Windows path can name a file at all: no quote, no wildcard, no
// < > | and no control character (Windows allows none of them in a name).
bool CouldNameAFile(const std::string& windowsPath);
