/*
 * Folds each machine's attributed run into a Fleet. AddMachine maps every item to a column keyed
 * by command line and occurrence, folds the item into that column's tally, records the machine's
 * column sequence as a list version, and picks its worst cell. AddUnreadable only counts and names
 * the trace. The maps hold indexes into items and lists, which are only appended to, so indexes
 * kept in rows made earlier stay valid. QuantilesOf, FleetExitCode and OccurrenceNote read the
 * finished tallies.
 */
#include "tracer/summary/fleet.h"

#include <algorithm>
#include <cmath>

namespace {

// The column of an item's command line, new when no machine had it yet.
int ColumnOf(Fleet& fleet, const std::string& commandLine, int occurrence, const SingleByteCodePage* codePage) {
    // The occurrence is part of the key, so a list holding a command line twice gets two columns.
    // The code page kept is the first machine's; later machines do not change it.
    const auto key = std::make_pair(commandLine, occurrence);
    const auto found = fleet.itemByCommandLine.find(key);
    if (found != fleet.itemByCommandLine.end()) return found->second;
    ItemTally tally;
    tally.commandLine = commandLine;
    tally.occurrence = occurrence;
    tally.codePage = codePage;
    fleet.items.push_back(std::move(tally));
    fleet.itemByCommandLine[key] = int(fleet.items.size()) - 1;
    return int(fleet.items.size()) - 1;
}

// Lists are told apart by their whole ordered column sequence: {0,2} and {0,1,2} are two versions,
// though they share items.
int ListOf(Fleet& fleet, const std::vector<int>& columns) {
    const auto found = fleet.listByColumns.find(columns);
    int list = found != fleet.listByColumns.end() ? found->second : -1;
    if (list < 0) {
        fleet.lists.push_back(ListVersion{columns, 0});
        list = int(fleet.lists.size()) - 1;
        fleet.listByColumns[columns] = list;
    }
    // This is reached for a new version too, so a new version starts at 1 machine.
    ++fleet.lists[list].machines;
    return list;
}

// How bad a cell is, for the machine's worst item: lower is worse; 9 for an
// item that went well (then the slowest is the worst).
int Badness(const Cell& cell) {
    switch (cell.verdict) {
        case Verdict::Failed: return 0;
        case Verdict::NotStarted: return 1;
        case Verdict::Cut: return 2;
        case Verdict::NotReached: return 3;
        case Verdict::RestartRequired: return 4;
        default: break;
    }
    // Only verdicts the switch does not name get here, so a vain minute or a dialog ranks below
    // every failing verdict.
    if (cell.vainMinute) return 5;
    if (cell.dialog) return 6;
    return 9;
}

void ChooseWorst(MachineRow& row) {
    for (int c = 0; c < int(row.cells.size()); ++c) {
        const Cell& cell = row.cells[c];
        // The first cell is taken as it stands. After that a cell replaces it only when strictly
        // worse, or equally bad and slower. Two Failed cells of 3 s and 5 s leave the 5 s one; an
        // exact tie keeps the earlier cell.
        if (row.worst < 0) {
            row.worst = c;
            continue;
        }
        const Cell& worst = row.cells[row.worst];
        if (Badness(cell) < Badness(worst) || (Badness(cell) == Badness(worst) && cell.seconds > worst.seconds))
            row.worst = c;
    }
    if (row.worst < 0) return;
    const Cell& worst = row.cells[row.worst];
    const int badness = Badness(worst);
    row.worstWhy = badness <= 4 ? VerdictName(worst.verdict)
                   : badness == 5 ? "vain-minute"
                   : badness == 6 ? "dialog"
                                  : "slowest";
}

// Folds one item of a machine into its column's tally.
void FoldItem(const Trace& trace, const ItemReport& item, ItemTally& tally, const Cell& cell) {
    ++tally.machines;
    ++tally.verdicts[int(item.verdict)];
    // A restart is counted whatever the verdict, so a failed item may count here too.
    if (item.own.restart || item.installer.restart) ++tally.restartRequired;
    if (cell.vainMinute) ++tally.vainMinute;
    if (item.verdict == Verdict::Failed || item.verdict == Verdict::NotStarted) {
        const ExitReport& exit = TellingExit(item);
        // Failures are keyed by code and meaning together, so one code met with two meanings is
        // tallied twice.
        ++tally.failures[FailureCode{exit.code, exit.meaning}];
    }
    if (!item.dialogs.empty()) {
        ++tally.dialog;
        std::vector<std::string> titles;
        for (int d : item.dialogs) titles.push_back(trace.dialogs[d].title);
        // Sorting and removing duplicates counts each title once per machine, however often the
        // item met it.
        std::sort(titles.begin(), titles.end());
        titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
        for (const std::string& title : titles) ++tally.dialogTitles[title];
    }
    // Unknown times (-1) are left out, so the samples can be fewer than the machines.
    if (cell.seconds >= 0) tally.seconds.push_back(cell.seconds);
}

}  // namespace

const ExitReport& TellingExit(const ItemReport& item) {
    if (item.own.failure || item.own.restart) return item.own;
    // The code is optional, so an installer that recorded any code, zero included, is preferred to
    // the item's own.
    if (item.installer.failure || item.installer.restart || item.installer.code) return item.installer;
    return item.own;
}

const char* MachineOutcomeName(MachineOutcome outcome) {
    switch (outcome) {
        case MachineOutcome::Ok: return "ok";
        case MachineOutcome::Failed: return "failed";
        case MachineOutcome::Cut: return "cut";
        case MachineOutcome::Unreadable: return "unreadable";
    }
    return "";
}

MachineRow AddMachine(Fleet& fleet, const RunReport& report, const std::string& traceName,
                      const std::string& folderName, const std::string& reportLink) {
    const Trace& trace = *report.trace;
    MachineRow row;
    row.trace = traceName;
    row.computerNamed = trace.header.computer.has_value();
    row.computer = row.computerNamed ? *trace.header.computer : folderName;
    row.windows = trace.header.windowsVersion.value_or("");
    row.report = reportLink;
    row.seconds = report.totals.wall;

    std::map<std::string, int> seen;  // occurrences of each command line in this list
    std::vector<int> columns;
    bool failed = report.endedEarly;
    for (const ItemReport& item : report.items) {
        Cell cell;
        // ++seen gives 1 the first time a path appears in this list and 2 the second.
        cell.column = ColumnOf(fleet, item.path, ++seen[item.path], report.codePage);
        cell.number = item.number;
        cell.verdict = item.verdict;
        cell.seconds = item.seconds ? float(*item.seconds) : -1.0f;
        cell.vainMinute = item.followUp.outcome == Outcome::GaveUp;
        cell.dialog = !item.dialogs.empty();
        cell.exitCode = TellingExit(item).code;
        FoldItem(trace, item, fleet.items[cell.column], cell);
        failed = failed || item.verdict == Verdict::Failed || item.verdict == Verdict::NotStarted;
        columns.push_back(cell.column);
        row.cells.push_back(cell);
    }
    row.list = ListOf(fleet, columns);
    ChooseWorst(row);

    ++fleet.traces;
    if (report.complete) ++fleet.complete;
    else ++fleet.cut;
    if (failed) ++fleet.failed;
    // Failed takes precedence: a cut trace with a failed item is a failed machine, though
    // fleet.cut still counts it.
    row.outcome = failed ? MachineOutcome::Failed : report.complete ? MachineOutcome::Ok : MachineOutcome::Cut;
    if (row.outcome == MachineOutcome::Ok) ++fleet.ok;
    fleet.vainSeconds += report.totals.vainSearch;
    for (const TracedDialog& dialog : trace.dialogs)
        fleet.dialogSeconds += std::max(0.0, (dialog.until ? *dialog.until : report.end) - dialog.since);
    return row;
}

MachineRow AddUnreadable(Fleet& fleet, const std::string& traceName, const std::string& folderName,
                         const std::string& error) {
    MachineRow row;
    row.trace = traceName;
    row.computer = folderName;
    row.outcome = MachineOutcome::Unreadable;
    row.error = error;
    ++fleet.traces;
    ++fleet.unreadable;
    fleet.unreadableTraces.push_back(traceName);
    return row;
}

std::optional<Quantiles> QuantilesOf(std::vector<float> seconds) {
    if (seconds.empty()) return std::nullopt;
    std::sort(seconds.begin(), seconds.end());
    const size_t n = seconds.size();
    Quantiles q;
    // Even counts average the middle pair in double: {1,2,3,10} gives 2.5.
    q.median = n % 2 ? seconds[n / 2] : (double(seconds[n / 2 - 1]) + seconds[n / 2]) / 2;
    // Nearest rank: the smallest time at least 90 % of the machines took no longer than.
    const size_t rank = size_t(std::ceil(0.9 * double(n)));
    // For n=5, rank is ceil(4.5)=5, so p90 is seconds[4], the maximum. For n≥1 the rank is at
    // least 1.
    q.p90 = seconds[std::max<size_t>(rank, 1) - 1];
    q.max = seconds.back();
    return q;
}

int FleetExitCode(const Fleet& fleet) {
    // An empty fleet also gives 1, as does any cut, failed or unreadable trace, or an unlisted
    // folder.
    return fleet.traces > 0 && fleet.cut == 0 && fleet.failed == 0 && fleet.unreadable == 0 &&
                   fleet.unlistedFolders.empty()
               ? 0
               : 1;
}

std::string OccurrenceNote(const Fleet& fleet, int column) {
    const ItemTally& item = fleet.items[column];
    // A first occurrence gives an empty note.
    return item.occurrence > 1 ? " (occurrence " + std::to_string(item.occurrence) + " in its list)" : "";
}
