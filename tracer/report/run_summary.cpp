/*
 * Turns an already attributed RunReport into warnings and time totals. SummarizeRun is the entry
 * point: it appends warnings to report.warnings in a fixed order (a cut trace, snapshot watching,
 * run-wide conditions, installseq's exit code, the sys_hide.reg import, each item, the
 * arunonce.reg import, processes left running), then fills report.totals. Every helper reads the
 * fields the attribution filled (items, processItem, follow-ups, verdicts, spanEnd) and writes
 * only through Warn, so the order of the calls is the order of the warnings. Doing, which tells
 * what the run was doing at a moment, is shared by the cut warning and the ended-early warning.
 */
#include "tracer/report/run_summary.h"

#include <algorithm>
#include <cmath>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "tracer/report/exit_meaning.h"
#include "tracer/report/follow_up.h"
#include "tracer/report/report_format.h"
#include "tracer/report/report_words.h"

namespace {

// Warnings keep the order they were added in; item 0 files the warning under the whole run.
void Warn(RunReport& report, int item, const char* code, const std::string& message) {
    report.warnings.push_back(Warning{item, code, message});
}

// Takes the candidate that SplitCommandLine marks as intended. It returns "" when the line yields
// no candidates, which the start-failed warning shows as "an empty command line".
std::string IntendedProgram(const std::string& commandLine) {
    const ProgramSplit split = SplitCommandLine(commandLine);
    if (split.candidates.empty()) return "";
    return split.candidates[split.intended];
}

// A missing end means the process is still up when the trace ends, so this is true for any time.
// An end equal to at counts as already ended: end 5.0, at 5.0 gives false.
bool RunsAt(const Time& end, double at) { return !end || *end > at; }

// What the run was doing at time at: when a trace stops there, or installseq ended.
std::string Doing(const Trace& trace, const RunReport& report, double at) {
    // The installseq checks come before the items, so a time after installseq's end is not blamed
    // on the item that was last running.
    if (!trace.sequencerStarted) return "installseq not started yet";
    if (trace.sequencerEnded && at >= trace.sequencerEnd)
        return "installseq ended; installtrace was waiting for the processes still running";
    // Walks the items from last to first, so the first one that began by at is the item the run
    // was in. Items with no begin (never reached) are skipped. The checks below run in order: own
    // process, undecided search, wait for a found installer, search still going, pause, unknown,
    // and between items.
    for (auto item = report.items.rbegin(); item != report.items.rend(); ++item) {
        if (!item->begin || *item->begin > at) continue;
        const std::string name = "item " + std::to_string(item->number) + ": ";
        if (item->process >= 0 && RunsAt(trace.processes[item->process].end, at))
            return name + "its own process " + ProcessName(trace, item->process) + " running since " +
                   FormatSeconds(*item->begin);
        const FollowUp& follow = item->followUp;
        // An Unknown outcome on a started item means the trace ended while the search went on;
        // searches gives how far it got out of SearchCount.
        if (item->started == true && follow.outcome == Outcome::Unknown)
            return name + "searching for its installer window (" + std::to_string(follow.searches) + " of " +
                   std::to_string(int(SearchCount)) + " searches made)";
        // Only once the window had been found by at and the follow-up had not yet ended; before
        // found, the next check reports a search.
        if (follow.outcome == Outcome::Followed && RunsAt(follow.end, at) && follow.found &&
            *follow.found <= at)
            return name + "waiting for its installer " +
                   (follow.installer >= 0 ? ProcessName(trace, follow.installer)
                    : follow.installerPid ? "pid " + std::to_string(*follow.installerPid)
                                          : std::string("(not known)")) +
                   ", whose window \"" + PrintableBytes(follow.windowTitle) + "\" it found at " +
                   FormatTime(follow.found);
        if (item->started == true && follow.end && *follow.end > at)
            return name + "searching for its installer window";
        // A negative Time counts as a pause of 0 s. Example: pause from 10.0 with Time 5 covers
        // every at before 15.0.
        if (item->pauseBegin && *item->pauseBegin + std::max(0, item->time) > at)
            return name + "in its pause of " + std::to_string(item->time) + " s, since " +
                   FormatSeconds(*item->pauseBegin);
        // The run came to the item, but neither its process nor its pause was seen, so nothing
        // more can be said.
        if (item->started != true && !item->pauseBegin) return name + "not known (its process was not seen)";
        return item->number == report.itemCount
                   ? "after the last item: the arunonce.reg import"
                   : "between item " + std::to_string(item->number) + " and item " +
                         std::to_string(item->number + 1);
    }
    // No item had begun by at.
    return "before the first item (the sys_hide.reg import)";
}

void CutWarning(const Trace& trace, RunReport& report) {
    TraceCut cut;
    // The cut is placed at the last time the trace shows, and every process without an end counts
    // as running there.
    cut.at = trace.lastT;
    cut.doing = Doing(trace, report, cut.at);
    for (size_t p = 0; p < trace.processes.size(); ++p)
        if (!trace.processes[p].end) cut.running.push_back(int(p));
    std::string message = "the trace ends at " + FormatSeconds(cut.at);
    // endSeen means the trace wrote its closing line, with or without a reason; otherwise the file
    // stops short.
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
            // processItem gives the owner: 0 adds no " of ..." suffix, and -1 or -2 name the
            // imports through OwnerName.
            const int owner = report.processItem[cut.running[i]];
            message += std::string(i ? "," : "") + " " + ProcessName(trace, cut.running[i]) +
                       (owner ? " of " + OwnerName(owner) : "");
        }
    }
    Warn(report, 0, "trace-incomplete", message);
    // Kept in the report as well, so the renderers can show the cut apart from the warning text.
    report.cut = cut;
}

void EndedEarlyWarning(const Trace& trace, RunReport& report) {
    std::string message = "installseq ended at " + FormatSeconds(trace.sequencerEnd);
    if (trace.sequencerExitCode) message += " with exit code " + FormatExitCode(*trace.sequencerExitCode);
    // Doing is asked 1e-6 s before installseq's end, because at or after that end it would only
    // say installseq ended, not what the run was in.
    message += " before its last step (the arunonce.reg import never came): it was ended from outside, "
               "by another program or by one of its items; then " +
               Doing(trace, report, trace.sequencerEnd - 1e-6);
    // first and last are the lowest and highest NotReached item numbers; first stays 0 when there
    // are none, and then nothing is added. Example: items 4, 5 and 6 unreached gives "items 4 to
    // 6".
    int first = 0, last = 0;
    for (const ItemReport& item : report.items)
        if (item.verdict == Verdict::NotReached) {
            if (!first) first = item.number;
            last = item.number;
        }
    if (first == last && first)
        message += "; item " + std::to_string(first) + " was not reached";
    else if (first)
        message += "; items " + std::to_string(first) + " to " + std::to_string(last) + " were not reached";
    // Filed under the item installseq was in; endedIn 0 (before the first item) files it under the
    // whole run.
    Warn(report, report.endedIn, "sequencer-ended-early", message);
}

// "1603 (Windows Installer: a fatal error during the installation)": a
// process's code with what it means for its engine.
std::string CodeText(const Trace& trace, int process, bool installerBusy) {
    // With no exit code the text is "not known". Otherwise the meaning comes from the process's
    // engine, with the busy flag handed to ExitMeaning's context, and is shown in brackets only
    // when non-empty.
    const TracedProcess& traced = trace.processes[process];
    if (!traced.exitCode) return AsText(Words("not known"));
    ExitContext context;
    context.installerBusy = installerBusy;
    const std::string meaning = ExitMeaning(*traced.exitCode, EngineOf(traced), context);
    return FormatExitCode(*traced.exitCode) + (meaning.empty() ? "" : " (" + PrintableBytes(meaning) + ")");
}

// installerBusy is compared with true, so a missing value counts as not busy. A null item (an
// import) is never busy.
bool AnyBusy(const Trace& trace, const ItemReport* item) {
    if (!item) return false;
    for (int p : item->processes)
        if (trace.processes[p].installerBusy == true) return true;
    return false;
}

void ExitCodeWarning(const Trace& trace, RunReport& report, const ItemReport* item, int process,
                     const std::string& what) {
    // No process (-1), a missing code or code 0 gives no warning. A null item files the warning
    // under the whole run.
    if (process < 0) return;
    const std::optional<std::uint32_t> code = trace.processes[process].exitCode;
    if (!code || *code == 0) return;
    Warn(report, item ? item->number : 0, "exit-code",
         what + " " + ProcessName(trace, process) + " ended with exit code " +
             CodeText(trace, process, AnyBusy(trace, item)));
}

// The same for an exit that has its meaning: "... with exit code 1603 (Windows Installer: ...)".
void ExitWarning(const Trace& trace, RunReport& report, const ItemReport& item, const ExitReport& exit,
                 const std::string& what) {
    // The name is the process the code tells of, else the one that ended with it, else empty.
    if (!exit.code || *exit.code == 0) return;
    std::string who = exit.process >= 0 ? ProcessName(trace, exit.process)
                      : exit.from >= 0  ? ProcessName(trace, exit.from)
                                        : "";
    // For an installwait item, when the code came from another process than the one it tells of,
    // the name shows the installwait it passed through. With no command process, the code is
    // installwait's own.
    if (item.wait && exit.from >= 0 && exit.from != exit.process)
        who += exit.process >= 0 ? ", through installwait " + ProcessName(trace, exit.from)
                                 : " (installwait, which started no command)";
    Warn(report, item.number, "exit-code",
         what + " " + who + " ended with exit code " + AsText(ExitCodeWords(trace, exit)));
}

// An exit code that was due (its process ended) but is not in the trace.
void UnknownExitWarning(const Trace& trace, RunReport& report, const ItemReport& item, const ExitReport& exit,
                        const std::string& what) {
    if (exit.code) return;
    // Warns only when a code was due. With a known process, that means the process ended. With
    // only a pid (an installer outside the run), the end of the follow-up counts as its end.
    const bool ended = exit.from >= 0 ? bool(trace.processes[exit.from].end)
                                      : exit.pid && item.followUp.end.has_value();
    if (!ended) return;
    const std::string who = exit.process >= 0 ? ProcessName(trace, exit.process)
                            : exit.from >= 0  ? ProcessName(trace, exit.from)
                                              : "pid " + std::to_string(*exit.pid);
    Warn(report, item.number, "exit-code-unknown",
         "the exit code of " + what + " " + who + " is " + AsText(ExitCodeWords(trace, exit)) +
             ", so whether it failed cannot tell");
}

// A visible window of another class up during the item's search whose title
// holds the Title (folded): "" when there is none.
std::string OtherClassWindow(const Trace& trace, const ItemReport& item) {
    // The search window runs from the end of the item's own process to the end of its follow-up;
    // without both there is nothing to check.
    if (item.process < 0 || !trace.processes[item.process].end || !item.followUp.end) return "";
    const double from = *trace.processes[item.process].end, to = *item.followUp.end;
    for (const TracedWindow& window : trace.windows) {
        if (window.className == InstallerWindowClass) continue;
        // A title span overlaps when it begins by the search's end and has no end or ends after
        // its start. The first match in trace order is returned, and the Title is folded before
        // TitleMatches compares.
        for (const TitleSpan& span : window.titles)
            if (span.from <= to && (!span.to || *span.to > from) && TitleMatches(span.title, FoldTitle(item.title)))
                return "a window of class " + PrintableBytes(window.className) + " titled \"" +
                       PrintableBytes(span.title) + "\" was up, but installseq looks only for " +
                       InstallerWindowClass + " windows";
    }
    return "";
}

void VainSearchWarning(const Trace& trace, RunReport& report, const ItemReport& item) {
    const FollowUp& follow = item.followUp;
    std::string message = "searched " + FormatTime(follow.searchSeconds) + " in vain for a window of class " +
                          InstallerWindowClass + " whose title holds \"" + PrintableBytes(item.title) + "\"";
    // An upper-case ASCII letter in the Title gets its folded spelling suggested.
    if (HasUpperAscii(item.title))
        message += "; the Title has an upper-case letter, which never matches (write it \"" +
                   PrintableBytes(FoldTitle(item.title)) + "\")";
    // The commonest cause: an installer whose window has another class.
    const std::string other = OtherClassWindow(trace, item);
    if (!other.empty()) message += "; " + other;
    // Counts the listed candidates plus those beyond MostCandidates. Example: 64 listed and 10
    // more gives "74 windows of the class were up".
    const size_t up = follow.candidates.size() + size_t(follow.moreCandidates);
    if (up == 0)
        message += "; no window of the class was up";
    else
        message += "; " + std::to_string(up) +
                   (up == 1 ? " window of the class was up" : " windows of the class were up") + " (see the candidates)";
    Warn(report, item.number, "vain-search", message);
}

// Processes of the item still running when the next item that started began.
void OverlapWarnings(const Trace& trace, RunReport& report, size_t index) {
    const ItemReport& item = report.items[index];
    const ItemReport* next = nullptr;
    // The next item is the next one that started; items that did not start or are unknown are
    // passed over.
    for (size_t j = index + 1; j < report.items.size() && !next; ++j)
        if (report.items[j].started == true) next = &report.items[j];
    if (!next || !next->begin) return;
    for (int p : item.processes) {
        const TracedProcess& process = trace.processes[p];
        // Only processes that began before the next item and had not ended by then are reported.
        // Example: a process from 2.0 to 9.0 with the next item at 7.5 is reported.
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

// One warning for each window of the item that waited for someone: the last
// text it waited with (in full in the item's dialogs), and how often it waited.
void DialogWarnings(const Trace& trace, RunReport& report, const ItemReport& item) {
    // Distinct window handles in order of first appearance, so each window gets one warning
    // however many times it waited.
    std::vector<std::string> handles;
    for (int d : item.dialogs)
        if (std::find(handles.begin(), handles.end(), trace.dialogs[d].hwnd) == handles.end())
            handles.push_back(trace.dialogs[d].hwnd);
    for (const std::string& hwnd : handles) {
        int last = -1, times = 0;
        double waited = 0;
        for (int d : item.dialogs) {
            const TracedDialog& dialog = trace.dialogs[d];
            if (dialog.hwnd != hwnd) continue;
            last = d;
            ++times;
            // A dialog still waiting when the trace ends is counted up to report.end.
            waited += (dialog.until ? *dialog.until : report.end) - dialog.since;
        }
        // last is always set, since each handle came from item.dialogs. The copy keeps the trace's
        // dialog whole, because only the warning's text is shortened.
        TracedDialog shown = trace.dialogs[last];
        // The texts as far as a line holds them; all of them are in the item's dialogs.
        if (shown.texts.size() > 2) {
            const size_t more = shown.texts.size() - 2;
            shown.texts.resize(2);
            shown.texts.push_back("(" + std::to_string(more) + " more)");
        }
        std::string message = "a window waited for someone: " + AsText(DialogWords(shown)) + "; " +
                              AsText(DialogTimeWords(report, trace.dialogs[last]));
        if (times > 1)
            message += "; it waited " + std::to_string(times) + " times, " + FormatSeconds(waited) + " in all";
        Warn(report, item.number, "dialog", message);
    }
}

// Processes of the item that outlived installseq and ended while installtrace
// waited (those still running after are left-running).
void OutlivedWarnings(const Trace& trace, RunReport& report, const ItemReport& item) {
    if (!trace.sequencerEnded) return;
    for (int p : item.processes) {
        const TracedProcess& process = trace.processes[p];
        // Skips processes that started after installseq ended, are still up, ended by its end, or
        // were left running, which LeftRunningWarnings reports.
        if (process.start >= trace.sequencerEnd || !process.end || *process.end <= trace.sequencerEnd ||
            process.leftRunning)
            continue;
        Warn(report, item.number, "outlived-sequencer",
             ProcessName(trace, p) + " was still running when installseq ended at " +
                 FormatSeconds(trace.sequencerEnd) + "; it ended at " + FormatSeconds(*process.end) +
                 " with exit code " + CodeText(trace, p, AnyBusy(trace, &item)));
    }
}

void ItemWarnings(const Trace& trace, RunReport& report) {
    for (size_t i = 0; i < report.items.size(); ++i) {
        const ItemReport& item = report.items[i];
        // Only a start known to have failed; a missing started value gives no warning.
        if (item.started == false) {
            const std::string program = IntendedProgram(item.path);
            Warn(report, item.number, "start-failed",
                 "did not start: no process was started for " +
                     (program.empty() ? std::string("an empty command line") : "\"" + PrintableBytes(program) + "\"") +
                     " (not there, or not a program Windows can start); its pause was still taken");
        }
        if (item.wait) {
            ExitWarning(trace, report, item, item.own, "its command");
            // The command's other processes that went on after its first.
            const int command = item.wait->command;
            // With no command, or a command that never ended, commandEnd is 1e300. Then only
            // processes with no end get past the next check.
            const double commandEnd = command >= 0 && trace.processes[command].end ? *trace.processes[command].end : 1e300;
            for (int p : item.processes) {
                if (p == item.wait->launcher || p == item.wait->handOff || p == command) continue;
                // Processes that ended by the command's end are skipped; only those that went on
                // after it are warned about.
                if (trace.processes[p].end && *trace.processes[p].end <= commandEnd) continue;
                ExitCodeWarning(trace, report, &item, p,
                                p == item.installer.process ? "its installer" : "its process");
            }
        } else {
            ExitCodeWarning(trace, report, &item, item.process, "its process");
            // Its installers: the processes of the item that went on after its own
            // process ended (whether the follow-up caught them or not); helpers
            // that ended before it are the item's own business.
            if (item.process >= 0 && trace.processes[item.process].end) {
                const double ownEnd = *trace.processes[item.process].end;
                for (int p : item.processes)
                    if (p != item.process && (!trace.processes[p].end || *trace.processes[p].end > ownEnd))
                        ExitCodeWarning(trace, report, &item, p,
                                        p == item.followUp.installer ? "its installer" : "its process");
            }
        }
        // Both exits are checked for a missing code, whether or not a code warning was given
        // above.
        UnknownExitWarning(trace, report, item, item.own, item.wait ? "its command" : "its process");
        UnknownExitWarning(trace, report, item, item.installer, "its installer");
        // One warning for each busy process of the item.
        for (int p : item.processes)
            if (trace.processes[p].installerBusy == true)
                Warn(report, item.number, "installer-busy",
                     ProcessName(trace, p) +
                         " started while another installation held Windows Installer (its mutex "
                         "Global\\_MSIExecute was taken): such an installation fails with 1618, or with 1603");
        if (item.followUp.outcome == Outcome::GaveUp) VainSearchWarning(trace, report, item);
        DialogWarnings(trace, report, item);
        // Takes the index rather than the item, because it looks at the items after this one.
        OverlapWarnings(trace, report, i);
        OutlivedWarnings(trace, report, item);
    }
}

void LeftRunningWarnings(const Trace& trace, RunReport& report) {
    for (const LeftRunning& left : trace.leftRunning) {
        // A negative owner (an import) still names the import, but the warning is filed under the
        // whole run.
        const int owner = left.process >= 0 ? report.processItem[left.process] : 0;
        std::string name = left.process >= 0 ? ProcessName(trace, left.process) : "pid " + std::to_string(left.pid);
        // A pid that is not among the trace's processes gets the file name of its image, when one
        // is known.
        if (left.process < 0 && left.image) name += " (" + PrintableBytes(FileNameOf(*left.image)) + ")";
        Warn(report, owner > 0 ? owner : 0, "left-running",
             name + (owner ? " of " + OwnerName(owner) : "") + " was still running after installseq ended (seen at " +
                 FormatSeconds(left.t) + ")");
    }
}

void RunWarnings(const Trace& trace, RunReport& report) {
    const TraceHeader& header = trace.header;
    // restartPending is compared with true, so a missing value gives no warning.
    if (header.restartPending == true)
        Warn(report, 0, "restart-pending",
             "Windows had a restart pending before the run began (" + AsText(RestartPendingWords(header)) +
                 "): installers may fail (often with 1603), or ask for a restart themselves");
    if (!report.list.codePageNote.empty()) Warn(report, 0, "code-page", report.list.codePageNote);
    const SoftwareWatch& watch = trace.softwareWatch;
    // The watch ran but watched no view, so no verdict can rest on what was registered.
    if (watch.seen && watch.views.empty())
        Warn(report, 0, "software-not-watched",
             "the installed programs could not be watched" +
                 (watch.error.empty() ? std::string() : " (" + PrintableBytes(watch.error) + ")") +
                 ": the verdicts cannot tell what the items registered");
    if (report.endedEarly) EndedEarlyWarning(trace, report);
}

// The part of from..to within runStart..runEnd: time of the run only (nothing
// after installseq's end), and of one item only.
double Within(double from, double to, double runStart, double runEnd) {
    // Clips from..to to the run span and never goes below zero. Example: 3..10 within 5..8 gives
    // 3; spans that do not meet give 0.
    return std::max(0.0, std::min(to, runEnd) - std::max(from, runStart));
}

void AddTotals(const Trace& trace, RunReport& report) {
    Totals& totals = report.totals;
    // With installseq never started, wall and other stay missing and the sums stay 0.
    if (!trace.sequencerStarted) return;
    const double runStart = trace.sequencerStart;
    const double runEnd = trace.sequencerEnded ? trace.sequencerEnd : trace.lastT;
    totals.wall = runEnd - runStart;
    for (const ItemReport& item : report.items) {
        // Each item's time lies within its own: from its start to the next one's.
        const double from = std::max(runStart, item.begin ? *item.begin : runStart);
        const double to = std::min(runEnd, item.spanEnd ? *item.spanEnd : runEnd);
        // Installer time is the item's own process, plus a followed installer from when its window
        // was found to the end of the follow-up, both clipped to the item's span.
        if (item.process >= 0) {
            const TracedProcess& own = trace.processes[item.process];
            totals.installers += Within(own.start, own.end ? *own.end : trace.lastT, from, to);
        }
        const FollowUp& follow = item.followUp;
        if (follow.outcome == Outcome::Followed && follow.found)
            totals.installers += Within(*follow.found, follow.end ? *follow.end : trace.lastT, from, to);
        // The vain search is the searchSeconds ending at the follow-up's end. Example: end 70.0
        // with 60 s gives 10.0..70.0.
        if (follow.outcome == Outcome::GaveUp && follow.searchSeconds && follow.end)
            totals.vainSearch += Within(*follow.end - *follow.searchSeconds, *follow.end, from, to);
        // Pauses are clipped to the run only, not to the item's span.
        if (item.pauseBegin && item.pauseSeconds)
            totals.pauses += Within(*item.pauseBegin, *item.pauseBegin + *item.pauseSeconds, runStart, runEnd);
    }
    // The remainder is clamped at 0 because the sums can overlap. Example: wall 100, installers
    // 60, vain search 10 and pauses 20 give other 10.
    totals.other = std::max(0.0, *totals.wall - totals.installers - totals.vainSearch - totals.pauses);
}

}  // namespace

std::string ProcessName(const Trace& trace, int process) { return AsText(ProcessWords(trace, process)); }

// Matches processItem's codes: -1 and -2 are the imports, a positive number is an item, and 0
// gives "".
std::string OwnerName(int owner) {
    if (owner == -1) return "the sys_hide.reg import";
    if (owner == -2) return "the arunonce.reg import";
    return owner > 0 ? "item " + std::to_string(owner) : "";
}

void SummarizeRun(const Trace& trace, RunReport& report) {
    // A report that is not complete gets the cut warning first, ahead of all others.
    if (!report.complete) CutWarning(trace, report);
    if (trace.watchMode == "snapshots")
        Warn(report, 0, "no-job",
             "processes were followed by snapshots of the process list, not a job object" +
                 (trace.watchReason.empty() ? std::string() : " (" + PrintableBytes(trace.watchReason) + ")") +
                 ": a process that lived less than a poll is missing, so an item whose process "
                 "was not seen may still have started");
    RunWarnings(trace, report);
    // Any exit code other than 0 is reported, as installseq returns 0 when it runs to its end.
    if (trace.sequencerExitCode && *trace.sequencerExitCode != 0)
        Warn(report, 0, "exit-code",
             "installseq ended with exit code " + FormatExitCode(*trace.sequencerExitCode) +
                 "; it always returns 0, so it was ended from outside or failed");
    // The imports' warnings come before and after the items', so the warnings read in the order of
    // the run.
    ExitCodeWarning(trace, report, nullptr, report.imports[0].process, "the sys_hide.reg import");
    ItemWarnings(trace, report);
    ExitCodeWarning(trace, report, nullptr, report.imports[1].process, "the arunonce.reg import");
    LeftRunningWarnings(trace, report);
    AddTotals(trace, report);
}
