// summary.txt, also printed: the whole, each item of the lists, and the
// machines that need a look (at most MostListed of them; summary.csv and
// summary.html have every machine).
#include <cstdio>

#include "tracer/report/report_format.h"
#include "tracer/summary/renderers.h"

namespace {

// Up to MostListedAll machines, all are listed; beyond, the first MostListed
// of those that are not ok.
enum : int { MostListedAll = 20, MostListed = 100 };

// The word agrees with the number: 1 gives "1 machine", 0 gives "0 machines".
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string ItemText(const Fleet& fleet, int column) {
    const ItemTally& item = fleet.items[column];
    std::string out = "  " + std::to_string(column + 1) + ". " + PrintableBytes(item.commandLine) +
                      OccurrenceNote(fleet, column) + "\n";
    // The denominator leaves out unreadable traces, whose lists could not be read.
    out += "     on " + std::to_string(item.machines) + " of " + std::to_string(fleet.traces - fleet.unreadable) +
           " machines' lists: " + std::to_string(item.Count(Verdict::Installed)) + " installed";
    // These three verdicts are reported together as ended well with no installation registered.
    const int others = item.Count(Verdict::NothingRegistered) + item.Count(Verdict::Unverified) +
                       item.Count(Verdict::Removed);
    if (others) out += ", " + std::to_string(others) + " ended well without registering an installation";
    out += ", " + std::to_string(item.Count(Verdict::Failed)) + " failed";
    // Not started and not reached are printed only when nonzero; the other counts always appear.
    if (item.Count(Verdict::NotStarted)) out += ", " + std::to_string(item.Count(Verdict::NotStarted)) + " not started";
    out += ", " + std::to_string(item.Count(Verdict::RestartRequired)) + " restart-required, " +
           std::to_string(item.vainMinute) + " lost the minute, " + std::to_string(item.dialog) +
           " waited on a dialog, " + std::to_string(item.Count(Verdict::Cut)) + " cut";
    if (item.Count(Verdict::NotReached)) out += ", " + std::to_string(item.Count(Verdict::NotReached)) + " not reached";
    out += "\n";
    for (const auto& failure : item.failures)
        out += std::string(failure.first.code ? "     failed with " : "     ") +
               (failure.first.code ? "exit code " + FormatExitCode(*failure.first.code) : std::string("not started")) +
               (failure.first.meaning.empty() ? "" : " (" + PrintableBytes(failure.first.meaning) + ")") + ": " +
               Count(failure.second, "machine", "machines") + "\n";
    for (const auto& title : item.dialogTitles)
        out += "     dialog \"" + PrintableBytes(title.first) + "\": " + Count(title.second, "machine", "machines") + "\n";
    const std::optional<Quantiles> q = QuantilesOf(item.seconds);
    if (q)
        out += "     time: median " + FormatSeconds(q->median) + ", 90th percentile " + FormatSeconds(q->p90) +
               ", worst " + FormatSeconds(q->max) + " (over " + std::to_string(item.seconds.size()) + ")\n";
    return out;
}

// Two lines per machine. An unreadable trace gets its error and the trace's path; any other gets
// its first logon, worst item and the report's path, or the trace's when there is no report.
std::string MachineText(const MachineRow& machine) {
    std::string out = "  " + PrintableText(machine.computer) + (machine.computerNamed ? "" : " (folder)") + ": " +
                      MachineOutcomeName(machine.outcome);
    if (machine.outcome == MachineOutcome::Unreadable)
        return out + ", " + PrintableBytes(machine.error) + "\n     " + PrintableText(machine.trace) + "\n";
    out += ", first logon " + FormatTime(machine.seconds);
    if (machine.worst >= 0) {
        const Cell& cell = machine.cells[machine.worst];
        // Numbered as the summary's items; the machine's own list may number it otherwise.
        out += ", worst item " + std::to_string(cell.column + 1) + " (" +
               (cell.number != cell.column + 1 ? "its list's item " + std::to_string(cell.number) + ", " : "") +
               machine.worstWhy +
               (cell.exitCode && cell.verdict == Verdict::Failed ? ", exit code " + FormatExitCode(*cell.exitCode)
                                                                   : std::string()) +
               (cell.seconds >= 0 ? ", " + FormatSeconds(cell.seconds) : std::string()) + ")";
    }
    return out + "\n     " + PrintableText(machine.report.empty() ? machine.trace : machine.report) + "\n";
}

}  // namespace

// Every machine is kept in all up to MostListedAll. The next one clears it, and since the count
// only grows, it stays empty: with 25 machines, all is emptied at the 21st. Machines that are not
// ok are counted in toLookAt, but only the first MostListed are kept.
void AddTextMachine(TextMachines& machines, const Fleet&, const MachineRow& machine) {
    const std::string lines = MachineText(machine);
    if (++machines.machines <= MostListedAll) machines.all += lines;
    else machines.all.clear();
    if (machine.outcome == MachineOutcome::Ok) return;
    if (++machines.toLookAt <= MostListed) machines.notOk += lines;
}

std::string SummaryText(const Fleet& fleet, const TextMachines& machines) {
    std::string out = "installtrace summary: " + Count(fleet.traces, "machine", "machines") + " (traces read)\n";
    out += "  " + std::to_string(fleet.ok) + " ok; " + std::to_string(fleet.complete) + " traced to their end, " +
           std::to_string(fleet.cut) + " cut, " + std::to_string(fleet.failed) + " with failures, " +
           std::to_string(fleet.unreadable) + " unreadable\n";
    for (const std::string& folder : fleet.unlistedFolders)
        out += "  a folder that could not be looked into: " + PrintableText(folder) + "\n";
    out += "  time lost over all machines: " + FormatSeconds(fleet.vainSeconds) + " to vain searches, " +
           FormatSeconds(fleet.dialogSeconds) + " to dialogs\n";
    if (fleet.lists.size() > 1) {
        out += "  the install lists differ: " + std::to_string(fleet.lists.size()) + " versions\n";
        for (size_t l = 0; l < fleet.lists.size(); ++l) {
            out += "    list " + std::to_string(l + 1) + " (" + Count(fleet.lists[l].machines, "machine", "machines") +
                   "): items";
            for (int column : fleet.lists[l].columns) out += " " + std::to_string(column + 1);
            out += "\n";
        }
    }
    out += "\nItems (by command line; times from each item's start to the end of its pause):\n";
    for (int column = 0; column < int(fleet.items.size()); ++column) out += ItemText(fleet, column);
    if (fleet.items.empty()) out += "  none\n";

    // The same test that AddTextMachine used decides whether the full list is still there to
    // print.
    const bool all = machines.machines <= MostListedAll;
    const std::string& lines = all ? machines.all : machines.notOk;
    out += all ? "\nMachines:\n" : "\nMachines to look at (" + std::to_string(machines.toLookAt) + "):\n";
    out += lines.empty() ? "  none\n" : lines;
    // Names how many machines that are not ok were counted but not kept.
    if (!all && machines.toLookAt > MostListed)
        out += "  ... " + std::to_string(machines.toLookAt - MostListed) +
               " more: summary.csv and summary.html list them all\n";
    return out;
}
