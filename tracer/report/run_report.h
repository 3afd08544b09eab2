// What the reports say: the trace attributed to the install list's items. The
// three renderers (text, JSON, HTML) draw only on this. Times are seconds from
// the start of the trace; a missing value was not seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tracer/report/trace.h"
#include "tracer/report/traced_list.h"

using Time = std::optional<double>;

enum class Outcome {
    Unknown,        // the trace ends before the follow-up was decided
    None,           // the item did not start: no follow-up
    Followed,       // an installer window was found and its process waited for
    GaveUp,         // about a minute of searching in vain
    NotFoundOwner,  // a window was found but its process could not be known or opened
};

const char* OutcomeName(Outcome outcome);  // as report.json writes it; "" for Unknown

// A window of class InstallShield_Win up during a vain search, and why the
// search did not take it.
struct Candidate {
    int window;  // in Trace::windows
    std::string title;
    std::string reason;
};

// A vain search lists at most this many windows of the class (a long trace
// can have a great many up).
enum : int { MostCandidates = 64 };

struct FollowUp {
    Outcome outcome = Outcome::Unknown;
    Time searchSeconds;  // from the end of the item's process to the search that ended it
    int window = -1;     // the window found, in Trace::windows
    std::string windowTitle;  // its title when found
    Time found;               // when the search found it
    std::optional<std::uint32_t> installerPid;
    int installer = -1;  // the installer among the trace's processes
    Time end;            // when the follow-up ended and the pause began
    int searches = 0;    // searches made, for a follow-up still searching when the trace ends
    std::vector<Candidate> candidates;  // at most MostCandidates
    int moreCandidates = 0;             // those beyond them
    // The trace does not show when the run went on (it ends first, or the
    // sequencer did): the outcome is told from the windows alone.
    bool fromWindowsAlone = false;
    // The sequencer ended during it (its process, the search or the wait).
    bool interrupted = false;
};

// What an item did, in a word (report.json's "verdict"), in order of
// precedence: an item that did not start, or that the run never came to, is
// that; a failing exit code beats all else; a trace that ends while the item
// still ran says "cut"; then a restart asked for, then what it registered.
enum class Verdict {
    NotStarted,         // its start failed
    NotReached,         // installseq ended before it
    Cut,                // the trace ends before the item ended
    Failed,             // an exit code that means failure for its engine
    RestartRequired,    // 3010, 1641 (what it registered is listed too)
    Installed,          // an entry among the installed programs appeared or changed
    Removed,            // an entry went, none appeared
    NothingRegistered,  // exit code 0 or unknown, no entry appeared or went
    Unverified,         // no failing exit code, and the installed programs were not watched
};

const char* VerdictName(Verdict verdict);  // as report.json writes it

// An entry among the installed programs as an item left it: its values now
// (for one removed, as last seen) and, for one changed, before.
struct SoftwareEntry {
    std::string view, key;
    SoftwareValues values;
    SoftwareValues was;
    bool windowsInstaller = false;
    double t = 0;  // when its last change was seen
};

struct SoftwareChanges {
    std::vector<SoftwareEntry> added, changed, removed;
    bool Empty() const { return added.empty() && changed.empty() && removed.empty(); }
};

// An exit code that tells how an item went, with its meaning for the
// process's installer engine ("" when none is known).
struct ExitReport {
    int process = -1;  // the process it tells of, in Trace::processes; -1: none, or not of the run
    int from = -1;     // the process that ended with the code (an installwait item's: installwait)
    std::optional<std::uint32_t> pid;  // also for an installer followed that is not a process of the run
    std::optional<std::uint32_t> code;
    std::string meaning;
    bool failure = false;
    bool restart = false;
};

// An item whose Path starts installwait: its launcher (the item's own
// process), the second installwait it hands the command to (-1: no hand-off,
// the launcher ran the command itself), and the command's first process.
struct WaitItem {
    int launcher = -1;
    int handOff = -1;
    int command = -1;
};

struct ItemWindow {
    int window;  // in Trace::windows
    std::string className;
    std::string title;  // the last title it had
    std::optional<std::uint32_t> pid;
    double first = 0;
    Time last;  // when it was seen gone; missing: still up when the trace ends
};

struct ItemReport {
    int number = 0;
    std::string path;
    std::string title;
    std::int32_t time = 0;
    std::vector<std::string> programs;  // the file names the item's command line may start

    // Whether it started: missing when the trace does not show it (the run had
    // not come to it, or its process may have lived less than a snapshot poll).
    std::optional<bool> started;
    int process = -1;  // its own process, in Trace::processes
    Time begin;        // when the run came to it (its process start, when it started)
    FollowUp followUp;
    Time pauseBegin;
    Time pauseSeconds;
    Time seconds;  // from begin to the end of its pause
    std::vector<int> processes;  // every process of the item, its own first
    std::vector<ItemWindow> windows;

    // For an installwait item: its two installwait processes and the command.
    std::optional<WaitItem> wait;
    // The item's own exit code (an installwait item's: its command's) and the
    // installer's (the one followed, or the process of the item that ended
    // last after its own; an installwait item's: the command's last process).
    ExitReport own;
    ExitReport installer;
    Verdict verdict = Verdict::Cut;
    SoftwareChanges software;  // the changes seen while it ran, as it left them
    std::vector<int> dialogs;  // in Trace::dialogs
    Time spanEnd;  // when its time ends: the next item's start, the last import, the end
};

struct ImportReport {
    std::string commandLine;
    int process = -1;
};

struct Warning {
    int item = 0;  // 0: about the whole run
    std::string code;
    std::string message;
};

struct Totals {
    Time wall;
    double installers = 0;
    double vainSearch = 0;
    double pauses = 0;
    Time other;
};

// Where a trace cut short stops, and what was going on then.
struct TraceCut {
    double at = 0;
    std::string doing;                  // what the run was doing
    std::vector<int> running;           // processes of the run still running
};

struct SingleByteCodePage;

struct RunReport {
    const Trace* trace = nullptr;
    // The traced machine's code page, for showing its bytes as characters
    // (1252 when the trace names one this build does not know).
    const SingleByteCodePage* codePage = nullptr;
    TracedList list;
    int itemCount = 0;  // the items the list holds (never more than the table)
    bool complete = false;
    ImportReport imports[2];  // sys_hide.reg before the items, arunonce.reg after
    std::vector<ItemReport> items;
    std::vector<int> processItem;  // for each process: its item's number; 0 none; -1, -2 the imports
    std::vector<Warning> warnings;
    Totals totals;
    std::optional<TraceCut> cut;
    double end = 0;  // the last time the trace shows
    // installseq ended before its last step (from outside): the item it was
    // in (0: before the first), and the items after it were not reached.
    bool endedEarly = false;
    int endedIn = 0;
    bool softwareWatched = false;
    SoftwareChanges outsideItems;  // changes seen before the first item or after the last
};

// Attributes the trace to the items of its install list.
bool AttributeRun(const Trace& trace, RunReport& report, std::string& error);

// The item the run was in at t (its number; 0: none): the last that began by
// then, of those that did not fail to start.
int ItemRunningAt(const RunReport& report, double t);
