// A fleet's traces folded into one summary: per item of the install list
// (by its command line) how the machines did, per machine its outcome, and
// the whole. Each trace is read, attributed as installtrace --report does,
// folded into the tallies and turned into its machine's row, which is written
// out at once and dropped: what is kept grows with the machines only by one
// time sample per machine and item (for the quantiles) and by the paths of
// the traces that could not be read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tracer/report/run_report.h"

// A failing exit code of an item, with its meaning.
struct FailureCode {
    std::optional<std::uint32_t> code;  // missing: the item did not start (no code)
    std::string meaning;
    bool operator<(const FailureCode& other) const {
        return code != other.code ? code < other.code : meaning < other.meaning;
    }
};

// One item of the lists, by its command line (and, for a command line a list
// holds twice, its occurrence).
struct ItemTally {
    std::string commandLine;  // bytes in the code page below
    int occurrence = 1;       // 2 for the second time a list holds the command line
    const SingleByteCodePage* codePage = nullptr;  // of the first machine that had it
    int machines = 0;  // machines whose list holds it
    int verdicts[int(Verdict::Unverified) + 1] = {};
    int restartRequired = 0;  // an exit code asking for a restart (the verdict may be failed)
    int vainMinute = 0;       // its follow-up searched a minute in vain
    int dialog = 0;           // machines where it waited on a dialog
    std::map<FailureCode, int> failures;    // failed and not-started, by exit code
    std::map<std::string, int> dialogTitles;  // machines per dialog title (bytes)
    std::vector<float> seconds;  // the item's time on each machine where it is known

    int Count(Verdict verdict) const { return verdicts[int(verdict)]; }
};

// How a machine did, in one word.
enum class MachineOutcome {
    Ok,          // traced to its end, no item failed or did not start, installseq not ended early
    Failed,      // an item failed or did not start, or installseq ended early
    Cut,         // the trace ends before the run did, nothing failed before
    Unreadable,  // not a trace
};
const char* MachineOutcomeName(MachineOutcome outcome);  // "ok", "failed", "cut", "unreadable"

// The exit code that tells how an item went: the one that failed or asked for
// a restart, else the installer's, else the item's own.
const ExitReport& TellingExit(const ItemReport& item);

// One item on one machine, for the matrix and the CSV.
struct Cell {
    std::int32_t column = -1;  // in Fleet::items
    std::int32_t number = 0;   // its number in the machine's list
    Verdict verdict = Verdict::Cut;
    float seconds = -1;  // -1: not known
    bool vainMinute = false;
    bool dialog = false;
    std::optional<std::uint32_t> exitCode;  // the code that tells how it went
};

struct MachineRow {
    std::string trace;     // the trace's path as found
    std::string computer;  // UTF-8; the machine's folder when the trace does not name it
    bool computerNamed = false;  // the trace names it
    std::string windows;   // "10.0.19045", "" when not recorded
    MachineOutcome outcome = MachineOutcome::Ok;
    std::optional<double> seconds;  // first logon: installseq's start to its end (or the trace's)
    int worst = -1;            // in cells: the item that went worst; -1 none
    std::string worstWhy;      // its verdict, "vain-minute", "dialog" or "slowest"
    std::string report;        // link to its report.html, relative to the summary's folder
    std::string error;         // for an unreadable trace: why
    int list = -1;             // in Fleet::lists
    std::vector<Cell> cells;   // in the order of its list
};

// A version of the install list: the command lines in order.
struct ListVersion {
    std::vector<int> columns;  // in Fleet::items
    int machines = 0;
};

struct Fleet {
    std::vector<ItemTally> items;  // in the order first seen
    std::map<std::pair<std::string, int>, int> itemByCommandLine;
    std::vector<ListVersion> lists;
    std::map<std::vector<int>, int> listByColumns;
    int traces = 0;  // traces found, readable or not
    int ok = 0;      // machines whose outcome is ok
    int complete = 0, cut = 0, failed = 0, unreadable = 0;
    std::vector<std::string> unreadableTraces;  // their paths, in the order read
    std::vector<std::string> unlistedFolders;   // folders under those given that could not be listed
    double vainSeconds = 0;    // time lost to vain searches, over all machines
    double dialogSeconds = 0;  // time windows of the runs waited on someone
};

// Folds one attributed run into the fleet's tallies and makes its machine's
// row (for the trace named; the link to its report is given). The row's
// cells name columns of fleet.items as it is then: a later machine may add
// columns, which the row does not have.
MachineRow AddMachine(Fleet& fleet, const RunReport& report, const std::string& traceName,
                      const std::string& folderName, const std::string& reportLink);
// A trace that could not be read: counted, named, and its row.
MachineRow AddUnreadable(Fleet& fleet, const std::string& traceName, const std::string& folderName,
                         const std::string& error);

// The quantiles of an item's times: median, 90th percentile (nearest rank),
// worst; missing when no machine has a time for it.
struct Quantiles {
    double median = 0, p90 = 0, max = 0;
};
std::optional<Quantiles> QuantilesOf(std::vector<float> seconds);

// 0 when every machine's trace is complete and nothing failed (and every
// folder could be looked into), 1 otherwise.
int FleetExitCode(const Fleet& fleet);

// " (occurrence 2 in its list)" for a command line a list holds more than
// once; "" for its first.
std::string OccurrenceNote(const Fleet& fleet, int column);
