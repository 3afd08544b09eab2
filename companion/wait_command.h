// How installwait reads the command line it is started with (its options, then
// the command it runs, taken as written), how it expands variables in that
// command, and which window title it hands installseq. installwait does it on
// Windows; installplan predicts an installwait item with the same code, and
// installtrace recognises one by its program's name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "config/install_list.h"

// installwait's file name, lower case: an item whose program has this name is
// an installwait item.
extern const char WaitProgramName[];

// installwait's exit codes beyond its command's own (Win32 error codes, so
// that what reports them can explain them). A command that cannot be started
// gives the error of its start (2: not found, 193: no program, 740: needs
// elevation...).
enum : unsigned long {
    WaitExitBadUsage = 87,     // ERROR_INVALID_PARAMETER: no command, an unknown option, a bad value
    WaitExitTimeLimit = 1460,  // ERROR_TIMEOUT: --time-limit ran out; the command's processes were ended
};

// The longest --time-limit, in seconds: its milliseconds fit a 32-bit wait.
enum : unsigned { WaitMaxTimeLimitSeconds = 4000000 };

struct WaitOptions {
    bool help = false;
    bool version = false;
    bool titleGiven = false;
    std::string title;              // --title TEXT
    unsigned timeLimitSeconds = 0;  // --time-limit SECONDS; 0: none
    std::string handOff;            // set by installwait for the process it hands the command to
    std::string command;  // the rest of the line from its first non-blank, as written
};

// Reads the text that follows installwait's own program name: options, each a
// word of its own before the command ("--title TEXT" or "--title=TEXT"; a
// word may be quoted: --title "acme notes"), "--" to end them, then the
// command. False with a one-line reason for bad usage: an unknown option, a
// missing or bad value, no command (unless --help or --version).
bool ReadWaitOptions(const std::string& arguments, WaitOptions& options, std::string& error);

// Where installwait's arguments begin in a command line that starts it: after
// the first name Windows may start (SplitCommandLine's candidates) whose file
// name is installwait's; npos when none is.
std::size_t WaitArgumentsAt(const std::string& commandLine);

// Finds an environment variable by name; false when there is none.
using VariableLookup = std::function<bool(const std::string& name, std::string& value)>;

// text with every %NAME% whose variable exists replaced by its value, as
// Windows' ExpandEnvironmentStrings does: a %NAME% that names no variable, a
// %% and a lone % stay as written, and the text after a replaced value is not
// looked at again.
std::string ExpandVariables(const std::string& text, const VariableLookup& lookup);

// Whether two command lines start installwait with the same arguments: the
// same text, or the same arguments after an installwait program written
// otherwise (Wine may quote the program's path in the line a process gets).
bool SameWaitCommand(const std::string& itemPath, const std::string& commandLine);

// The title of the hidden window that hands a run's item over to installseq:
// the Title of each item of list whose Path is commandLine (SameWaitCommand),
// joined by " | ", leaving out titles that can never match (a letter A-Z:
// installseq folds only the window's title) and titles given already, as far
// as they fit the 127 characters installseq reads of a title. False when no
// item gives one: then nothing is handed over.
bool HandOffTitle(const InstallList& list, const std::string& commandLine, std::string& title);

// Whether installseq's search would take a window with this title for an item
// with this Title: the window's first 127 characters, A-Z folded to lower
// case, contain the Title byte for byte.
bool WindowTitleMatches(const std::string& windowTitle, const std::string& itemTitle);
