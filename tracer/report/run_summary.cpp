#include "tracer/report/run_summary.h"

#include <algorithm>
#include <cmath>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "tracer/report/follow_up.h"
#include "tracer/report/report_format.h"

namespace {

void Warn(RunReport& report, int item, const char* code, const std::string& message) {
    report.warnings.push_back(Warning{item, code, message});
}

std::string IntendedProgram(const std::string& commandLine) {
    const ProgramSplit split = SplitCommandLine(commandLine);
    if (split.candidates.empty()) return "";
    return split.candidates[split.intended];
}

// What the run was doing at time at, for a trace that stops there.
std::string Doing(const Trace& trace, const RunReport& report, double at) {
    if (!trace.sequencerStarted) return "installseq not started yet";
    if (trace.sequencerEnded)
        return "installseq ended; installtrace was waiting for the processes still running";
    for (auto item = report.items.rbegin(); item != report.items.rend(); ++item) {
        if (!item->begin || *item->begin > at) continue;
        const std::string name = "item " + std::to_string(item->number) + ": ";
        if (item->process >= 0 && !trace.processes[item->process].end)
            return name + "its own process " + ProcessName(trace, item->process) +
                   " running since " + FormatSeconds(*item->begin);
        const FollowUp& follow = item->followUp;
        if (item->started == true && follow.outcome == Outcome::Unknown)
            return name + "searching for its installer window (" + std::to_string(follow.searches) +
                   " of " + std::to_string(int(SearchCount)) + " searches made)";
        if (follow.outcome == Outcome::Followed && !follow.end)
            return name + "waiting for its installer " +
                   (follow.installer >= 0 ? ProcessName(trace, follow.installer)
                    : follow.installerPid ? "pid " + std::to_string(*follow.installerPid)
                                          : std::string("(not known)")) +
                   ", whose window \"" + PrintableBytes(follow.windowTitle) + "\" it found at " +
                   FormatTime(follow.found);
        if (item->pauseBegin && *item->pauseBegin + std::max(0, item->time) > at)
            return name + "in its pause of " + std::to_string(item->time) + " s, since " +
                   FormatSeconds(*item->pauseBegin);
        if (item->started != true && !item->pauseBegin)
            return name + "not known (its process was not seen)";
        return item->number == report.itemCount
                   ? "after the last item: the arunonce.reg import"
                   : "between item " + std::to_string(item->number) + " and item " +
                         std::to_string(item->number + 1);
    }
    return "before the first item (the sys_hide.reg import)";
}

void CutWarning(const Trace& trace, RunReport& report) {
    TraceCut cut;
    cut.at = trace.lastT;
    cut.doing = Doing(trace, report, cut.at);
    for (size_t p = 0; p < trace.processes.size(); ++p)
        if (!trace.processes[p].end) cut.running.push_back(int(p));
    std::string message = "the trace ends at " + FormatSeconds(cut.at);
    if (trace.endSeen)
        message += ": " + (trace.endReason.empty() ? std::string("not traced to its end")
                                                   : PrintableBytes(trace.endReason));
    else
        message += std::string(" without its last line") +
                   (trace.lastLineCut ? ", cut in the middle of a line" : "") +
                   " (the machine restarted, installtrace was ended, or the file was copied "
                   "while the run went on)";
    message += "; then " + cut.doing;
    if (!cut.running.empty()) {
        message += "; still running:";
        for (size_t i = 0; i < cut.running.size(); ++i) {
            const int owner = report.processItem[cut.running[i]];
            message += std::string(i ? "," : "") + " " + ProcessName(trace, cut.running[i]) +
                       (owner ? " of " + OwnerName(owner) : "");
        }
    }
    Warn(report, 0, "trace-incomplete", message);
    report.cut = cut;
}

void ExitCodeWarning(const Trace& trace, RunReport& report, int item, int process,
                     const std::string& what) {
    if (process < 0) return;
    const std::optional<std::uint32_t> code = trace.processes[process].exitCode;
    if (!code || *code == 0) return;
    Warn(report, item, "exit-code",
         what + " " + ProcessName(trace, process) + " ended with exit code " +
             FormatExitCode(*code));
}

// A visible window of another class up during the item's search whose title
// holds the Title (folded): "" when there is none.
std::string OtherClassWindow(const Trace& trace, const ItemReport& item) {
    if (item.process < 0 || !trace.processes[item.process].end || !item.followUp.end) return "";
    const double from = *trace.processes[item.process].end, to = *item.followUp.end;
    for (const TracedWindow& window : trace.windows) {
        if (window.className == InstallerWindowClass) continue;
        for (const TitleSpan& span : window.titles)
            if (span.from <= to && (!span.to || *span.to > from) &&
                TitleMatches(span.title, FoldTitle(item.title)))
                return "a window of class " + PrintableBytes(window.className) + " titled \"" +
                       PrintableBytes(span.title) + "\" was up, but installseq looks only for " +
                       InstallerWindowClass + " windows";
    }
    return "";
}

void VainSearchWarning(const Trace& trace, RunReport& report, const ItemReport& item) {
    const FollowUp& follow = item.followUp;
    std::string message = "searched " + FormatTime(follow.searchSeconds) +
                          " in vain for a window of class " + InstallerWindowClass +
                          " whose title holds \"" + PrintableBytes(item.title) + "\"";
    if (HasUpperAscii(item.title))
        message += "; the Title has an upper-case letter, which never matches (write it \"" +
                   PrintableBytes(FoldTitle(item.title)) + "\")";
    // The commonest cause: an installer whose window has another class.
    const std::string other = OtherClassWindow(trace, item);
    if (!other.empty()) message += "; " + other;
    if (follow.candidates.empty())
        message += "; no window of the class was up";
    else
        message += "; " + std::to_string(follow.candidates.size()) +
                   (follow.candidates.size() == 1 ? " window of the class was up" : " windows of the class were up") +
                   " (see the candidates)";
    Warn(report, item.number, "vain-search", message);
}

// Processes of the item still running when the next item that started began.
void OverlapWarnings(const Trace& trace, RunReport& report, size_t index) {
    const ItemReport& item = report.items[index];
    const ItemReport* next = nullptr;
    for (size_t j = index + 1; j < report.items.size() && !next; ++j)
        if (report.items[j].started == true) next = &report.items[j];
    if (!next || !next->begin) return;
    for (int p : item.processes) {
        const TracedProcess& process = trace.processes[p];
        if (process.start >= *next->begin || (process.end && *process.end <= *next->begin)) continue;
        Warn(report, item.number, "overlap",
             ProcessName(trace, p) + " of item " + std::to_string(item.number) +
                 " was still running when item " + std::to_string(next->number) + " started at " +
                 FormatSeconds(*next->begin) +
                 (process.end ? " (it ran until " + FormatSeconds(*process.end) + ")"
                              : " (still running when the trace ends)") +
                 ": the follow-up did not catch it");
    }
}

void ItemWarnings(const Trace& trace, RunReport& report) {
    for (size_t i = 0; i < report.items.size(); ++i) {
        const ItemReport& item = report.items[i];
        if (item.started == false) {
            const std::string program = IntendedProgram(item.path);
            Warn(report, item.number, "start-failed",
                 "did not start: no process was started for " +
                     (program.empty() ? std::string("an empty command line")
                                      : "\"" + PrintableBytes(program) + "\"") +
                     " (not there, or not a program Windows can start); its pause was still taken");
        }
        ExitCodeWarning(trace, report, item.number, item.process, "its process");
        // Its installers: the processes of the item that went on after its own
        // process ended (whether the follow-up caught them or not); helpers
        // that ended before it are the item's own business.
        if (item.process >= 0 && trace.processes[item.process].end) {
            const double ownEnd = *trace.processes[item.process].end;
            for (int p : item.processes)
                if (p != item.process && (!trace.processes[p].end || *trace.processes[p].end > ownEnd))
                    ExitCodeWarning(trace, report, item.number, p,
                                    p == item.followUp.installer ? "its installer" : "its process");
        }
        if (item.followUp.outcome == Outcome::GaveUp) VainSearchWarning(trace, report, item);
        OverlapWarnings(trace, report, i);
    }
}

void LeftRunningWarnings(const Trace& trace, RunReport& report) {
    for (const LeftRunning& left : trace.leftRunning) {
        const int owner = left.process >= 0 ? report.processItem[left.process] : 0;
        std::string name = left.process >= 0 ? ProcessName(trace, left.process)
                                             : "pid " + std::to_string(left.pid);
        if (left.process < 0 && left.image) name += " (" + PrintableBytes(FileNameOf(*left.image)) + ")";
        Warn(report, owner > 0 ? owner : 0, "left-running",
             name + (owner ? " of " + OwnerName(owner) : "") +
                 " was still running after installseq ended (seen at " + FormatSeconds(left.t) + ")");
    }
}

void AddTotals(const Trace& trace, RunReport& report) {
    Totals& totals = report.totals;
    if (trace.sequencerStarted)
        totals.wall = (trace.sequencerEnded ? trace.sequencerEnd : trace.lastT) - trace.sequencerStart;
    for (const ItemReport& item : report.items) {
        if (item.process >= 0) {
            const TracedProcess& own = trace.processes[item.process];
            totals.installers += (own.end ? *own.end : trace.lastT) - own.start;
        }
        const FollowUp& follow = item.followUp;
        if (follow.outcome == Outcome::Followed && follow.found)
            totals.installers += std::max(0.0, (follow.end ? *follow.end : trace.lastT) - *follow.found);
        if (follow.outcome == Outcome::GaveUp && follow.searchSeconds)
            totals.vainSearch += *follow.searchSeconds;
        if (item.pauseSeconds) totals.pauses += *item.pauseSeconds;
    }
    if (totals.wall)
        totals.other = std::max(0.0, *totals.wall - totals.installers - totals.vainSearch - totals.pauses);
}

}  // namespace

std::string ProcessName(const Trace& trace, int process) {
    const TracedProcess& traced = trace.processes[process];
    std::string name = "pid " + std::to_string(traced.pid);
    if (traced.image) name += " (" + PrintableBytes(FileNameOf(*traced.image)) + ")";
    return name;
}

std::string OwnerName(int owner) {
    if (owner == -1) return "the sys_hide.reg import";
    if (owner == -2) return "the arunonce.reg import";
    return owner > 0 ? "item " + std::to_string(owner) : "";
}

void SummarizeRun(const Trace& trace, RunReport& report) {
    if (!report.complete) CutWarning(trace, report);
    if (trace.watchMode == "snapshots")
        Warn(report, 0, "no-job",
             "processes were followed by snapshots of the process list, not a job object" +
                 (trace.watchReason.empty() ? std::string()
                                            : " (" + PrintableBytes(trace.watchReason) + ")") +
                 ": a process that lived less than a poll is missing, so an item whose process "
                 "was not seen may still have started");
    if (trace.sequencerExitCode && *trace.sequencerExitCode != 0)
        Warn(report, 0, "exit-code",
             "installseq ended with exit code " + FormatExitCode(*trace.sequencerExitCode) +
                 "; it always returns 0, so it was ended from outside or failed");
    ExitCodeWarning(trace, report, 0, report.imports[0].process, "the sys_hide.reg import");
    ItemWarnings(trace, report);
    ExitCodeWarning(trace, report, 0, report.imports[1].process, "the arunonce.reg import");
    LeftRunningWarnings(trace, report);
    AddTotals(trace, report);
}
