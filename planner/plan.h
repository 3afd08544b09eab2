// What an install run will do with an install list, and what in the list is
// likely a mistake. The values come from the configuration code (the same
// reading installseq does); the file's text is looked at (list_file.h) only
// for what that reading cannot show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "companion/wait_command.h"
#include "config/install_list.h"
#include "planner/engine.h"

// A change to the list's text that mends what a warning found, made by
// installplan --fix; only changes that are sure carry one.
struct PlanFix {
    std::string key;    // the key whose value changes, as the list names it ("Path4")
    std::string value;  // the value to write: reading it gives what installseq should get
    // A comment that moves to a line of its own just above the key's line
    // (";" and its text); empty: none.
    std::string commentLine;
};

struct PlanWarning {
    int item;  // 0: about the whole file
    std::string code;
    std::string message;
    std::optional<PlanFix> fix;
};

// Whether a command line starts a program.
enum class Starts { Yes, No, NotChecked };

// Where an installer engine was told from.
enum class EngineSource {
    None,     // not told: no --root, or the program is not in the image
    Command,  // the command line: msiexec runs Windows Installer
    File,     // the program's file in the image
};

// The program Windows starts for one command line, and what that program is.
struct StartedProgram {
    std::string program;  // the program Windows starts for it; empty: none named
    std::string remark;   // shown after the program: why it does not start, what was not checked
    Starts starts = Starts::No;
    std::size_t argumentsAt = 0;      // where its arguments begin in the command line
    std::filesystem::path imageFile;  // with --root: the program's file here; empty: not found
    InstallerEngine engine = InstallerEngine::Unknown;
    EngineSource engineSource = EngineSource::None;
    // An InstallShield setup's kind, where its file tells it.
    InstallShieldKind engineKind = InstallShieldKind::Unknown;
    // The command line as it would be written in the Path (what follows
    // "PathN=", installwait and its options included) with the switches
    // added that the installer lacks to run silently and without restarting
    // the machine; empty when the engine is unknown, nothing is missing, or
    // what to add cannot be said for sure. The program and every argument
    // stay as written; the line may pass the 255 characters a Path holds.
    std::string quietLine;
    // It never shows a window of class InstallShield_Win (an installer of
    // another engine, a program of Windows, a batch file).
    bool showsNoInstallerWindow = false;
    bool waitsForAClick = false;  // it waits for someone to answer it
};

// An item whose program is installwait: what installwait makes of the rest of
// the Path (companion/wait_command.h), and the window it hands the item over
// to installseq with.
struct WaitPlan {
    StartedProgram launcher;  // installwait itself, as Windows starts it
    // Its options were read and it runs a command; false: bad usage, --help
    // or --version, and it starts nothing.
    bool runs = false;
    std::string notRunning;  // why it starts nothing
    std::size_t commandAt = 0;  // where the command begins in the Path
    std::string command;        // the command as written
    std::string expanded;       // ... with the variables installwait expands
    std::vector<std::string> unknownVariables;  // %NAME%s not known here, left as written
    // The hidden window of class InstallShield_Win it holds while the command
    // runs: its title from --title or from the list's Titles.
    bool handsOver = false;
    bool titleGiven = false;
    std::string windowTitle;
    unsigned timeLimitSeconds = 0;  // 0: none
};

// What installseq's search for an installer window after an item's process
// comes to.
enum class FollowUp {
    None,               // nothing is started, and nothing is searched for
    NotKnown,           // the program may show a window whose title holds the Title, or not
    NoWindow,           // a minute in vain: what ran shows no window of class InstallShield_Win
    TitleNeverMatches,  // a minute in vain: no window can match the Title
    // installwait hands the item over: followed to the end of its command (or
    // at once, when the command cannot be started)
    Installwait,
};

// An item. For an installwait item, the program, whether it starts and its
// engine are those of the command installwait runs; installwait itself is
// in wait->launcher.
struct PlannedItem : StartedProgram {
    int number = 0;
    std::string path;  // the command line installseq gets
    std::string title;
    std::int32_t time = 0;
    std::optional<WaitPlan> wait;
    FollowUp followUp = FollowUp::None;
};

// Whether the follow-up costs the minute of searching.
inline bool SearchesInVain(FollowUp followUp) {
    return followUp == FollowUp::NoWindow || followUp == FollowUp::TitleNeverMatches;
}

// Whether the estimate counts the minute for an item whose follow-up is not
// known: every program costs it unless it shows an InstallShield_Win window,
// and only an InstallShield setup is known to.
inline bool MinuteUnlessInstallShield(const PlannedItem& item) {
    return item.followUp == FollowUp::NotKnown && item.engine != InstallerEngine::InstallShield;
}

struct Plan {
    std::string languageKey;
    std::string keyOrigin;
    std::string tag;
    std::string section;
    std::int32_t num;
    std::vector<PlannedItem> items;
    std::vector<PlanWarning> warnings;
    // What is worth knowing but changes nothing in the run: no warning, and
    // no failing exit code.
    std::vector<PlanWarning> notes;
    double estimatedSeconds;
};

struct PlanInput {
    std::string data;       // the file's bytes
    std::string keyOrigin;  // where the language key came from, for the text
    std::string root;       // the folder that stands for C:\; empty: no program checks
    int bits = 32;          // the build of installseq that runs the list
    unsigned codePage = 1252;  // the ANSI code page of the image
    // The variables installwait expands in its command; empty: the defaults
    // of Windows for a program of `bits` (planner/environment.h).
    VariableLookup variables;
    InstallList list;
    InstallListSource source;
};

Plan MakePlan(const PlanInput& input);
