// The families of checks MakePlan runs, each in a file of its own:
//   checks_file.cpp     the file's encoding, its section lines, duplicates
//   checks_list.cpp     the tag, the list section, Num, keys beyond Num
//   checks_item.cpp     each item's Path, Title and Time as written
//   checks_program.cpp  the program a command line starts, and where it is found
//   checks_installer.cpp  what that program is (a program at all, an installer
//                       engine) and how the engine behaves in a run
//   checks_restart.cpp  whether that engine may restart the machine at its end
//   checks_shell.cpp    commands of cmd written as programs, and what cmd /c runs
//   checks_wait.cpp     an item run through installwait: its options, the
//                       command it runs, the window it hands the item over with
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "planner/image.h"
#include "planner/installer_command.h"
#include "planner/list_file.h"
#include "planner/plan.h"

// What every check looks at, and where its warnings go.
struct CheckContext {
    const PlanInput& input;
    const ListFile& file;
    const ListSection* tagSection;   // [OS_Language_Tag], or nullptr
    const ListSection* listSection;  // the list the run reads, or nullptr
    const Image* image;              // with --root: the image to look programs up in
    std::vector<PlanWarning>& warnings;
    std::vector<PlanWarning>& notes;

    void Warn(int item, const char* code, const std::string& message) const {
        warnings.push_back(PlanWarning{item, code, message, std::nullopt});
    }
    void Note(int item, const char* code, const std::string& message) const {
        notes.push_back(PlanWarning{item, code, message, std::nullopt});
    }
    // A warning whose fix, where there is one, --fix makes.
    void Warn(int item, const char* code, const std::string& message,
              std::optional<PlanFix> fix) const {
        warnings.push_back(PlanWarning{item, code, message, std::move(fix)});
    }
};

// A command line checked as Windows starts it: an item's Path, which
// installseq starts, or the command installwait runs for an installwait item
// (its variables expanded). The warnings' words say which.
struct CheckedCommand {
    const PlannedItem& item;  // its number, Path and Title, as read
    std::string line;
    const WaitPlan* wait;  // installwait runs it; nullptr: installseq does
    // cmd /c runs it: the command line cmd was given; nullptr: none.
    const CheckedCommand* shell = nullptr;
    std::string prefix;  // the Path before the line
    // The line is the Path's own text (no variables expanded, no quotes that
    // cmd removes), so that a fix can write it back.
    bool exact = true;

    // "Item 4" / "Item 4 runs installwait, whose command" / "Item 4 runs
    // cmd, whose command", before a verb.
    std::string Subject() const;
    // "Path4" / "The command installwait runs in Path4", before a verb.
    std::string Written() const;
    std::string Key() const;       // "Path4"
    const char* Starter() const;   // the program that starts the line
    // The Path up to the command, for a fixed Path: "Path4=", or "Path4="
    // followed by installwait and its options.
    std::string FixPrefix() const;
    // The fix that writes `command` in place of this command line in the
    // Path (quoted for the reading where it must be); none where the line is
    // installwait's with variables expanded, which the Path does not hold.
    std::optional<PlanFix> PathFix(const std::string& command) const;
    // What follows for the item when the line starts nothing: installseq
    // passes the item over; installwait ends with the error of the start,
    // and hands the item over all the same where it can.
    std::string NothingStarts() const;
    // The first %NAME% in text that installwait expands if the run has such
    // a variable, which is not known here; empty when there is none.
    std::string UnresolvedIn(const std::string& text) const;
};

CheckedCommand ItemCommand(const PlannedItem& item);
CheckedCommand WrappedCommand(const PlannedItem& item, const WaitPlan& wait);

// Where installwait is put, in the fixes the warnings offer.
extern const char SuggestedInstallwait[];

// Whether the file's text cannot be read as lines at all (UTF-16 that the
// profile functions do not take): then the other checks name no causes.
bool TextUnreadable(const ListFile& file);

void CheckFileText(const CheckContext& context);
void CheckList(const CheckContext& context);
void CheckItemValues(const CheckContext& context, const PlannedItem& item);
void CheckProgram(const CheckContext& context, const CheckedCommand& command,
                  StartedProgram& started);
// Also runs CheckRestart for the installers whose switches it knows, and
// sets started.quietLine.
void CheckInstaller(const CheckContext& context, const CheckedCommand& command,
                    StartedProgram& started);
// A command line that starts with one of cmd's own commands (start, call),
// as if it were a program: warned, and true. The program's lookup has run.
bool CheckShellCommand(const CheckContext& context, const CheckedCommand& command,
                       StartedProgram& started);
// The installer of the command that cmd /c (or /k) runs.
void CheckShell(const CheckContext& context, const CheckedCommand& command,
                StartedProgram& started);
// may-restart: an installer (read as `target` reads its arguments) that may
// restart the machine at its end, with nothing in the line to stop it.
void CheckRestart(const CheckContext& context, const CheckedCommand& command,
                  const StartedProgram& started, QuietTarget target,
                  const std::string& arguments);
// An item whose program is installwait: reads its options, checks the command
// it runs (the item's program becomes that command's) and the hand-off.
bool IsInstallwait(const StartedProgram& started);
void CheckWait(const CheckContext& context, PlannedItem& item);
// The follow-up of an item whose checks have run.
FollowUp FollowUpOf(const CheckContext& context, const PlannedItem& item);

// The extension of the file Windows opens for a program's name: the periods
// and blanks at the end of a name are removed (setup.msi. opens setup.msi;
// measured under Wine too), lower-cased; empty without one.
std::string ExtensionOf(const std::string& program);

// Shared wording.
std::string Quote(const std::string& text);
std::string Trimmed(const std::string& text);  // blanks around it removed
