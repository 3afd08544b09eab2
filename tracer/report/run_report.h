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
    std::vector<Candidate> candidates;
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

struct RunReport {
    const Trace* trace = nullptr;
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
};

// Attributes the trace to the items of its install list.
bool AttributeRun(const Trace& trace, RunReport& report, std::string& error);
