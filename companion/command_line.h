// How Windows splits an item's command line into the program it starts, as
// CreateProcessA does when it is given no application name. Shared by the
// companions: installplan predicts with it which program an item starts,
// installtrace recognises with it which process belongs to which item.
#pragma once

#include <string>
#include <vector>

struct ProgramSplit {
    bool quoted;
    // The names Windows tries, in order, each with ".exe" added where the name
    // has no extension; one unless the line is unquoted and has blanks.
    std::vector<std::string> candidates;
    int intended;  // the candidate the writer most likely meant
};
ProgramSplit SplitCommandLine(const std::string& commandLine);

// The last part of a Windows path (after the last \ or /), as written.
std::string FileNameOf(const std::string& windowsPath);
