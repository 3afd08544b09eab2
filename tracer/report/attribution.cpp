// The trace attributed to the install list's items: which process the run
// started for each item, what its follow-up found, its pause, and every
// process and window that belongs to it.
#include <algorithm>

#include "companion/command_line.h"
#include "tracer/report/follow_up.h"
#include "tracer/report/item_outcome.h"
#include "tracer/report/launch_alignment.h"
#include "tracer/report/run_report.h"
#include "tracer/report/run_summary.h"

namespace {

const char SysHideImport[] = "regedit /s c:\\sysprep\\sys_hide.reg";
const char ArunonceImport[] = "regedit /s c:\\sysprep\\arunonce.reg";

// A failed start takes no time to speak of; the run is taken to have come to
// an item when the trace goes on this long past the time it would have.
const double ReachedMargin = 1.0;

double PauseOf(std::int32_t time) { return time < 0 ? 0 : double(time); }

// The steps of the run in order: sys_hide.reg, the items, arunonce.reg.
std::vector<LaunchStep> StepsOf(const Trace& trace, const RunReport& report) {
    std::vector<LaunchStep> steps;
    LaunchStep import;
    import.programs = {StepProgram{"regedit.exe", ""}};
    steps.push_back(import);
    const std::string folder = trace.header.currentDirectory ? *trace.header.currentDirectory : "";
    for (const ItemReport& item : report.items) {
        LaunchStep step;
        step.item = true;
        step.title = item.title;
        step.pause = PauseOf(item.time);
        step.programs = StepProgramsOf(item.path, folder);
        steps.push_back(step);
    }
    steps.push_back(import);
    return steps;
}

struct Walk {
    const Trace& trace;
    RunReport& report;
    InstallerWindows& windows;
    std::vector<int> matched;    // per step: the process started for it, or -1
    std::vector<Time> launched;  // per step: when it started (the last import: also the run's normal end)
    bool snapshots;

    int Steps() const { return int(matched.size()); }
    double Pause(int step) const {
        return step >= 1 && step <= int(report.items.size()) ? PauseOf(report.items[step - 1].time)
                                                              : 0;
    }
    // The last time the run can be seen going on.
    double RunEnd() const { return trace.sequencerEnded ? trace.sequencerEnd : trace.lastT; }

    // The next step after s whose start the trace shows, with only steps
    // between that surely did not start (a job sees every process); -1: none.
    int NextLaunched(int s) const {
        for (int j = s + 1; j < Steps(); ++j) {
            if (launched[j]) return j;
            if (snapshots) return -1;
        }
        return -1;
    }

    // When step s's follow-up ended, as the next step's start shows.
    Time ObservedEnd(int s) const {
        const int j = NextLaunched(s);
        if (j < 0) return Time();
        double pauses = 0;
        for (int k = s; k < j; ++k) pauses += Pause(k);
        return *launched[j] - pauses;
    }
};

void StartedItem(Walk& walk, ItemReport& item, int step, Time& cursor) {
    const TracedProcess& process = walk.trace.processes[walk.matched[step]];
    item.started = true;
    item.process = walk.matched[step];
    item.begin = process.start;
    item.followUp = FollowUp();
    item.pauseBegin.reset();
    cursor.reset();
    if (!process.end) {
        // Its own process still runs when the trace ends, or when installseq did.
        item.followUp.interrupted = walk.trace.sequencerEnded;
        return;
    }
    FollowUpInput input;
    input.itemEnd = *process.end;
    input.title = item.title;
    input.runEnd = walk.RunEnd();
    input.sequencerEnded = walk.trace.sequencerEnded;
    input.observedEnd = walk.ObservedEnd(step);
    input.explain = true;
    // A next step before this one could have ended tells nothing.
    if (input.observedEnd && *input.observedEnd < input.itemEnd) input.observedEnd.reset();
    item.followUp = ReenactFollowUp(walk.trace, walk.windows, input);
    item.pauseBegin = item.followUp.end;
    if (item.pauseBegin) cursor = *item.pauseBegin + PauseOf(item.time);
}

// An item no process was seen for: it did not start when the run came to it
// and a job saw every process; unknown when the run had not come to it, or
// when snapshots may have missed a short-lived process.
void UnseenItem(Walk& walk, ItemReport& item, int step, Time& cursor) {
    bool laterSeen = false;
    for (int j = step + 1; j < walk.Steps(); ++j) laterSeen = laterSeen || walk.launched[j];
    // Back from the next start the trace shows, when the steps between it and
    // this one all failed too; else on from the item before.
    Time begin = cursor;
    const int next = walk.NextLaunched(step - 1);
    if (next > step) {
        double pauses = 0;
        for (int k = step; k < next; ++k) pauses += walk.Pause(k);
        begin = *walk.launched[next] - pauses;
        // Not before the run came this far (a next start sooner than the
        // pauses allow tells only that).
        if (cursor && *begin < *cursor) begin = cursor;
        if (walk.trace.sequencerStarted && *begin < walk.trace.sequencerStart) begin = walk.trace.sequencerStart;
    }
    // A sequencer that ended came only to the items due before its end: one
    // ended from outside may have ended with any code, even 0.
    const double seenUntil = walk.RunEnd();
    const bool reached = laterSeen || (begin && *begin + ReachedMargin <= seenUntil);
    item.started.reset();
    item.followUp = FollowUp();
    item.begin.reset();
    item.pauseBegin.reset();
    cursor.reset();
    // Not reached yet: the time goes on as if it failed, to tell when the run
    // would have ended.
    if (!reached) {
        if (begin) cursor = *begin + PauseOf(item.time);
        return;
    }
    if (walk.snapshots) return;
    item.started = false;
    item.followUp.outcome = Outcome::None;
    item.begin = begin;
    item.pauseBegin = begin;
    if (begin) cursor = *begin + PauseOf(item.time);
}

// The items in order, each from when the run came to it; the time when the
// run would have started its last import (missing when not known).
Time WalkItems(Walk& walk) {
    const Trace& trace = walk.trace;
    const int last = walk.Steps() - 1;
    Time cursor = walk.launched[0] ? walk.launched[0]
                  : trace.sequencerStarted ? Time(trace.sequencerStart) : Time();
    for (int s = 1; s < last; ++s) {
        ItemReport& item = walk.report.items[s - 1];
        if (walk.matched[s] >= 0)
            StartedItem(walk, item, s, cursor);
        else
            UnseenItem(walk, item, s, cursor);
    }
    return cursor;
}

// installseq ends right after it starts its last import (or tries to): a
// sequencer that ended otherwise (its last import not seen, and its items not
// over by its end, or an exit code other than 0) was ended from outside. An
// import that is not seen although the items were over and the code is 0
// failed to start, or lived less than a snapshot poll. When the trace cannot
// tell when the items were over, followed by snapshots, a step may simply
// have come and gone between two polls: that is no sign of an early end.
bool EndedEarly(const Walk& walk, const Time& importDue) {
    const Trace& trace = walk.trace;
    if (!trace.sequencerEnded || walk.matched.back() >= 0) return false;
    if (trace.sequencerExitCode != 0u) return true;
    if (importDue) return *importDue > trace.sequencerEnd + ReachedMargin;
    return trace.watchMode != "snapshots";
}

// The item the run was in when installseq ended early: the last one it came to.
int ItemEndedIn(const RunReport& report, double at) {
    int in = 0;
    for (const ItemReport& item : report.items)
        if (item.begin && *item.begin <= at + 1e-9 && item.started.has_value()) in = item.number;
    return in;
}

void PauseAndLength(const Walk& walk, std::vector<ItemReport>& items, Time afterLast) {
    const double runEnd = walk.RunEnd();
    for (size_t i = 0; i < items.size(); ++i) {
        ItemReport& item = items[i];
        const double pause = PauseOf(item.time);
        Time next;
        for (size_t j = i + 1; j < items.size() && !next; ++j) next = items[j].begin;
        if (!next) next = afterLast;
        item.spanEnd = next;
        // A pause ends where the run ends, and where the next step begins.
        if (item.pauseBegin) {
            double until = runEnd;
            if (next) until = std::min(until, std::max(*next, *item.pauseBegin));
            item.pauseSeconds = std::min(pause, std::max(0.0, until - *item.pauseBegin));
        }
        if (item.begin && next && *next >= *item.begin)
            item.seconds = *next - *item.begin;
        else if (item.begin && item.pauseBegin && item.pauseSeconds && *item.pauseSeconds == pause)
            item.seconds = *item.pauseBegin + pause - *item.begin;
    }
}

// Every process to its item: the processes started for the steps, their
// descendants with them; a process whose parent is not known goes to the item
// running when it started.
void AssignProcesses(const Trace& trace, const std::vector<int>& matched, RunReport& report) {
    const int n = int(report.items.size());
    report.processItem.assign(trace.processes.size(), 0);
    std::vector<int> stepOf(trace.processes.size(), -1);
    for (int s = 0; s < int(matched.size()); ++s)
        if (matched[s] >= 0) stepOf[matched[s]] = s;
    for (size_t p = 0; p < trace.processes.size(); ++p) {
        const TracedProcess& process = trace.processes[p];
        int owner = 0;
        if (stepOf[p] == 0) owner = -1;
        else if (stepOf[p] == n + 1) owner = -2;
        else if (stepOf[p] > 0) owner = stepOf[p];
        else if (process.parent >= 0) owner = report.processItem[process.parent];
        else if (!process.parentIsSequencer) owner = ItemRunningAt(report, process.start);
        report.processItem[p] = owner;
    }
    for (ItemReport& item : report.items) {
        const int installer = item.followUp.installer;
        if (installer >= 0 && report.processItem[installer] == 0)
            report.processItem[installer] = item.number;
        if (item.process >= 0) item.processes.push_back(item.process);
    }
    for (size_t p = 0; p < trace.processes.size(); ++p) {
        const int owner = report.processItem[p];
        if (owner > 0 && owner <= n && int(p) != report.items[owner - 1].process)
            report.items[owner - 1].processes.push_back(int(p));
    }
}

// The visible windows of the item's processes, and the installer window followed.
void AssignWindows(const Trace& trace, RunReport& report) {
    const int n = int(report.items.size());
    for (size_t w = 0; w < trace.windows.size(); ++w) {
        const TracedWindow& window = trace.windows[w];
        const int owner = window.process >= 0 ? report.processItem[window.process] : 0;
        for (ItemReport& item : report.items) {
            const bool followed = item.followUp.window == int(w);
            const bool ours = owner == item.number && owner <= n;
            if (!followed && !(ours && window.visible)) continue;
            item.windows.push_back(ItemWindow{int(w), window.className, window.titles.back().title,
                                              window.pid, window.shown, window.gone});
        }
    }
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::None: return "none";
        case Outcome::Followed: return "followed";
        case Outcome::GaveUp: return "gave-up";
        case Outcome::NotFoundOwner: return "not-found-owner";
        case Outcome::Unknown: break;
    }
    return "";
}

int ItemRunningAt(const RunReport& report, double t) {
    int owner = 0;
    for (const ItemReport& item : report.items)
        if (item.started != false && item.begin && *item.begin <= t) owner = item.number;
    return owner;
}

bool AttributeRun(const Trace& trace, RunReport& report, std::string& error) {
    report = RunReport();
    report.trace = &trace;
    if (!ReadTracedList(trace.header, report.list, error)) return false;
    report.codePage = report.list.codePage;
    report.itemCount = ItemCount(report.list.list);
    for (int i = 0; i < report.itemCount; ++i) {
        const InstallItem& listed = report.list.list.Items[i];
        ItemReport item;
        item.number = i + 1;
        item.path = listed.Path;
        item.title = listed.Title;
        item.time = listed.Time;
        report.items.push_back(item);
    }
    report.imports[0].commandLine = SysHideImport;
    report.imports[1].commandLine = ArunonceImport;
    report.complete = trace.endSeen && trace.endComplete;
    report.end = trace.lastT;

    InstallerWindows windows(trace);
    Walk walk{trace, report, windows, AlignLaunches(trace, StepsOf(trace, report), windows), {},
              trace.watchMode == "snapshots"};
    const int last = walk.Steps() - 1;
    for (int s = 0; s <= last; ++s)
        walk.launched.push_back(walk.matched[s] >= 0 ? Time(trace.processes[walk.matched[s]].start)
                                                     : Time());
    Time importDue = WalkItems(walk);
    report.endedEarly = EndedEarly(walk, importDue);
    if (trace.sequencerEnded && !walk.launched[last] && !report.endedEarly) {
        // The last import failed to start, or snapshots missed it: the run
        // went on to it as it ended, which now tells the last items' ends.
        walk.launched[last] = trace.sequencerEnd;
        importDue = WalkItems(walk);
    }
    report.imports[0].process = walk.matched[0];
    report.imports[1].process = walk.matched[last];
    if (report.endedEarly) report.endedIn = ItemEndedIn(report, trace.sequencerEnd);

    // After an early end the item it was in lasts as long as its processes
    // (to the end of the trace); after a normal one the items end at the
    // last import.
    const Time afterLast = report.endedEarly ? Time(trace.lastT)
                           : walk.launched[last] ? walk.launched[last]
                           : trace.sequencerEnded ? Time(trace.sequencerEnd)
                                                  : Time();
    PauseAndLength(walk, report.items, afterLast);
    if (report.endedEarly && report.endedIn > 0) {
        ItemReport& in = report.items[report.endedIn - 1];
        in.spanEnd = trace.lastT;
        if (in.begin) in.seconds = trace.sequencerEnd - *in.begin;
    }
    AssignProcesses(trace, walk.matched, report);
    AssignWindows(trace, report);
    JudgeItems(trace, report);
    SummarizeRun(trace, report);
    return true;
}
