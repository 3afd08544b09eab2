// The trace attributed to the install list's items: which process the run
// started for each item, what its follow-up found, its pause, and every
// process and window that belongs to it.
#include <algorithm>

#include "companion/command_line.h"
#include "tracer/report/follow_up.h"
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
std::vector<LaunchStep> StepsOf(const RunReport& report) {
    std::vector<LaunchStep> steps;
    LaunchStep import;
    import.programs = {"regedit.exe"};
    steps.push_back(import);
    for (const ItemReport& item : report.items) {
        LaunchStep step;
        step.item = true;
        step.title = item.title;
        step.pause = PauseOf(item.time);
        step.programs = item.programs;
        steps.push_back(step);
    }
    steps.push_back(import);
    return steps;
}

// installseq ends only after its last step, with exit code 0; any other end
// was forced on it.
bool NormalEnd(const Trace& trace) {
    return trace.sequencerEnded && trace.sequencerExitCode == 0u;
}

struct Walk {
    const Trace& trace;
    RunReport& report;
    std::vector<int> matched;   // per step: the process started for it, or -1
    std::vector<Time> launched;  // per step: when its process started
    bool snapshots;

    int Steps() const { return int(matched.size()); }
    double Pause(int step) const {
        return step >= 1 && step <= int(report.items.size()) ? PauseOf(report.items[step - 1].time)
                                                              : 0;
    }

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
    cursor.reset();
    if (!process.end) return;  // its own process still runs when the trace ends
    FollowUpInput input;
    input.itemEnd = *process.end;
    input.title = item.title;
    input.traceEnd = walk.trace.lastT;
    input.observedEnd = walk.ObservedEnd(step);
    // A next step before this one could have ended tells nothing.
    if (input.observedEnd && *input.observedEnd < input.itemEnd) input.observedEnd.reset();
    item.followUp = ReenactFollowUp(walk.trace, input);
    item.pauseBegin = item.followUp.end;
    if (item.pauseBegin) cursor = *item.pauseBegin + PauseOf(item.time);
}

// An item no process was seen for: it did not start when the run came to it
// and a job saw every process; unknown when the run had not come to it, or
// when snapshots may have missed a short-lived process.
void UnseenItem(Walk& walk, ItemReport& item, int step, Time& cursor) {
    const Trace& trace = walk.trace;
    bool laterSeen = NormalEnd(trace);
    for (int j = step + 1; j < walk.Steps(); ++j) laterSeen = laterSeen || walk.matched[j] >= 0;
    // Back from the next start the trace shows, when the steps between it and
    // this one all failed too; else on from the item before.
    Time begin = cursor;
    const int next = walk.NextLaunched(step - 1);
    if (next > step) {
        double pauses = 0;
        for (int k = step; k < next; ++k) pauses += walk.Pause(k);
        begin = *walk.launched[next] - pauses;
    }
    // A sequencer ended from outside came only to the items due before its end.
    const double seenUntil = trace.sequencerEnded ? trace.sequencerEnd : trace.lastT;
    const bool reached = laterSeen || (begin && *begin + ReachedMargin <= seenUntil);
    cursor.reset();
    if (!reached || walk.snapshots) return;
    item.started = false;
    item.followUp.outcome = Outcome::None;
    item.begin = begin;
    item.pauseBegin = begin;
    if (begin) cursor = *begin + PauseOf(item.time);
}

void PauseAndLength(const Trace& trace, std::vector<ItemReport>& items, Time afterLast) {
    for (size_t i = 0; i < items.size(); ++i) {
        ItemReport& item = items[i];
        const double pause = PauseOf(item.time);
        if (item.pauseBegin)
            item.pauseSeconds = std::min(pause, std::max(0.0, trace.lastT - *item.pauseBegin));
        const Time next = i + 1 < items.size() ? items[i + 1].begin : afterLast;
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
        else if (!process.parentIsSequencer) {
            for (int i = 0; i < n; ++i) {
                const ItemReport& item = report.items[i];
                const double next = i + 1 < n && report.items[i + 1].begin
                                        ? *report.items[i + 1].begin
                                        : 1e300;
                if (item.started != false && item.begin && *item.begin <= process.start &&
                    process.start < next)
                    owner = item.number;
            }
        }
        report.processItem[p] = owner;
    }
    for (ItemReport& item : report.items) {
        const int installer = item.followUp.installer;
        if (installer >= 0 && report.processItem[installer] == 0)
            report.processItem[installer] = item.number;
        if (item.process >= 0) item.processes.push_back(item.process);
        for (size_t p = 0; p < trace.processes.size(); ++p)
            if (report.processItem[p] == item.number && int(p) != item.process)
                item.processes.push_back(int(p));
    }
}

// The visible windows of the item's processes, and the installer window followed.
void AssignWindows(const Trace& trace, RunReport& report) {
    for (ItemReport& item : report.items) {
        for (size_t w = 0; w < trace.windows.size(); ++w) {
            const TracedWindow& window = trace.windows[w];
            const bool followed = item.followUp.window == int(w);
            const bool ours = window.process >= 0 && report.processItem[window.process] == item.number;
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

bool AttributeRun(const Trace& trace, RunReport& report, std::string& error) {
    report = RunReport();
    report.trace = &trace;
    if (!ReadTracedList(trace.header, report.list, error)) return false;
    report.itemCount = ItemCount(report.list.list);
    for (int i = 0; i < report.itemCount; ++i) {
        const InstallItem& listed = report.list.list.Items[i];
        ItemReport item;
        item.number = i + 1;
        item.path = listed.Path;
        item.title = listed.Title;
        item.time = listed.Time;
        item.programs = ProgramsOf(item.path);
        report.items.push_back(item);
    }
    report.imports[0].commandLine = SysHideImport;
    report.imports[1].commandLine = ArunonceImport;
    report.complete = trace.endSeen && trace.endComplete;
    report.end = trace.lastT;

    Walk walk{trace, report, AlignLaunches(trace, StepsOf(report)), {}, trace.watchMode == "snapshots"};
    const int last = walk.Steps() - 1;
    for (int s = 0; s <= last; ++s)
        walk.launched.push_back(walk.matched[s] >= 0 ? Time(trace.processes[walk.matched[s]].start)
                                                     : Time());
    // The run ends right after it starts the last import, or tries to.
    if (!walk.launched[last] && NormalEnd(trace)) walk.launched[last] = trace.sequencerEnd;
    report.imports[0].process = walk.matched[0];
    report.imports[1].process = walk.matched[last];

    Time cursor = walk.launched[0] ? walk.launched[0]
                  : trace.sequencerStarted ? Time(trace.sequencerStart) : Time();
    for (int s = 1; s < last; ++s) {
        ItemReport& item = report.items[s - 1];
        if (walk.matched[s] >= 0)
            StartedItem(walk, item, s, cursor);
        else
            UnseenItem(walk, item, s, cursor);
    }
    PauseAndLength(trace, report.items, walk.launched[last]);
    AssignProcesses(trace, walk.matched, report);
    AssignWindows(trace, report);
    SummarizeRun(trace, report);
    return true;
}
