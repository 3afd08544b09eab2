#include "tracer/report/item_outcome.h"

#include <algorithm>
#include <map>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "companion/wait_command.h"
#include "tracer/report/exit_meaning.h"

namespace {

bool IsInstallWait(const TracedProcess& process) {
    return process.image && LowerAscii(FileNameOf(*process.image)) == WaitProgramName;
}

// An installwait item: its own process is installwait (by its image, or by
// the command line where the image is not known). With a hand-off, a second
// installwait of its own (the follower) holds the window installseq follows
// and ends with the command's exit code; the command's first process is a
// child of the launcher, which starts it before the follower, or of the
// follower. Without a hand-off the launcher runs the command itself.
std::optional<WaitItem> FindWait(const Trace& trace, const ItemReport& item) {
    if (item.process < 0) return std::nullopt;
    const TracedProcess& own = trace.processes[item.process];
    const ProgramSplit split = SplitCommandLine(item.path);
    const bool named = !split.candidates.empty() &&
                       LowerAscii(FileNameOf(split.candidates[split.intended])) == WaitProgramName;
    if (own.image ? !IsInstallWait(own) : !named) return std::nullopt;
    WaitItem wait;
    wait.launcher = item.process;
    for (int p : item.processes)
        if (trace.processes[p].parent == wait.launcher && IsInstallWait(trace.processes[p])) {
            wait.handOff = p;
            break;
        }
    for (int p : item.processes) {
        const TracedProcess& process = trace.processes[p];
        const bool ofFollower = wait.handOff >= 0 && process.parent == wait.handOff;
        const bool ofLauncher = process.parent == wait.launcher && !IsInstallWait(process);
        if (ofFollower || ofLauncher) {
            wait.command = p;
            break;
        }
    }
    return wait;
}

bool Ended(const Trace& trace, int process) { return process >= 0 && trace.processes[process].end; }

ExitReport ExitOf(const Trace& trace, int process, int from, Engine engine, const ExitContext& context) {
    ExitReport exit;
    exit.process = process;
    exit.from = from;
    if (from < 0) return exit;
    const TracedProcess& ended = trace.processes[from];
    exit.pid = trace.processes[process >= 0 ? process : from].pid;
    exit.code = ended.exitCode;
    if (!exit.code) return exit;
    exit.meaning = ExitMeaning(*exit.code, engine, context);
    exit.failure = IsFailureCode(*exit.code, engine);
    exit.restart = IsRestartCode(*exit.code, engine);
    return exit;
}

// Of the processes given, the one that ended last after `after` (not one still
// running: a helper left running tells nothing of how the item went).
int LastToEnd(const Trace& trace, const std::vector<int>& processes, double after,
              const std::vector<int>& leaveOut) {
    int last = -1;
    for (int p : processes) {
        if (std::find(leaveOut.begin(), leaveOut.end(), p) != leaveOut.end()) continue;
        const Time end = trace.processes[p].end;
        if (!end || *end <= after) continue;
        if (last < 0 || *end >= *trace.processes[last].end) last = p;
    }
    return last;
}

ExitContext ContextOf(const Trace& trace, const ItemReport& item) {
    ExitContext context;
    for (int p : item.processes) context.installerBusy |= trace.processes[p].installerBusy == true;
    return context;
}

void ExitReports(const Trace& trace, ItemReport& item) {
    const ExitContext context = ContextOf(trace, item);
    item.own = ExitReport();
    item.installer = ExitReport();
    if (item.process < 0) return;
    if (item.wait) {
        // The command's exit code, which installwait ends with; installwait's
        // own codes (its time limit, a start that failed) mean what it says.
        const WaitItem& wait = *item.wait;
        const int from = wait.handOff >= 0 ? wait.handOff : wait.launcher;
        const std::optional<std::uint32_t> code = trace.processes[from].exitCode;
        ExitContext waitContext = context;
        waitContext.startFailed = wait.command < 0;
        const Engine engine = wait.command < 0 || code == std::uint32_t(WaitExitTimeLimit)
                                  ? Engine::InstallWait
                                  : EngineOf(trace.processes[wait.command]);
        item.own = ExitOf(trace, wait.command, from, engine, waitContext);
        if (wait.command >= 0) {
            const Time commandEnd = trace.processes[wait.command].end;
            const int last = LastToEnd(trace, item.processes, commandEnd ? *commandEnd : 1e300,
                                       {wait.launcher, wait.handOff, wait.command});
            if (last >= 0) item.installer = ExitOf(trace, last, last, EngineOf(trace.processes[last]), context);
        }
        return;
    }
    const TracedProcess& own = trace.processes[item.process];
    item.own = ExitOf(trace, item.process, item.process, EngineOf(own), context);
    const FollowUp& follow = item.followUp;
    if (follow.installer >= 0 && follow.installer != item.process) {
        item.installer = ExitOf(trace, follow.installer, follow.installer,
                                EngineOf(trace.processes[follow.installer]), context);
    } else if (follow.outcome == Outcome::Followed && follow.window >= 0 && follow.installer < 0) {
        item.installer.pid = follow.installerPid;  // not a process of the run: no code to read
    } else if (own.end) {
        const int last = LastToEnd(trace, item.processes, *own.end, {item.process});
        if (last >= 0) item.installer = ExitOf(trace, last, last, EngineOf(trace.processes[last]), context);
    }
}

// ---- the installed programs' entries ----

struct ItemSpan {
    int number;
    double from, to;
};

// The items' times in which changes are theirs: from an item's start to the
// next one's (a start that failed has no time of its own; its pause goes to
// the item before), the last to the last import or the end.
std::vector<ItemSpan> SpansOf(const RunReport& report) {
    std::vector<ItemSpan> spans;
    double lastEnd = 1e300;
    if (!report.items.empty() && report.items.back().spanEnd) lastEnd = *report.items.back().spanEnd;
    for (const ItemReport& item : report.items) {
        if (item.started == false || !item.begin) continue;
        if (!spans.empty()) spans.back().to = *item.begin;
        spans.push_back(ItemSpan{item.number, *item.begin, lastEnd});
    }
    // An item the run ended in lasts to the end of the trace.
    for (ItemSpan& span : spans)
        if (span.number == report.endedIn && report.endedEarly) span.to = 1e300;
    return spans;
}

int ItemAt(const std::vector<ItemSpan>& spans, double t) {
    for (const ItemSpan& span : spans)
        if (span.from <= t && t < span.to) return span.number;
    return 0;
}

// An entry's changes within one item, as the item left it: appeared, went,
// or changed from its first values to its last.
struct NetChange {
    bool before = false;  // there before the item's first change to it
    bool after = false;   // there after its last
    SoftwareEntry entry;
    SoftwareValues was;
};

void AddChange(NetChange& net, const SoftwareChange& change, bool first) {
    if (first) {
        net.before = change.change != SoftwareChangeKind::Added;
        net.was = change.change == SoftwareChangeKind::Changed ? change.was : change.values;
        net.entry.view = change.view;
        net.entry.key = change.key;
    }
    net.after = change.change != SoftwareChangeKind::Removed;
    net.entry.values = change.values;
    net.entry.windowsInstaller = change.windowsInstaller;
    net.entry.t = change.t;
}

void Settle(std::vector<NetChange>& changes, SoftwareChanges& out) {
    for (NetChange& net : changes) {
        if (!net.before && net.after) {
            out.added.push_back(net.entry);
        } else if (net.before && !net.after) {
            out.removed.push_back(net.entry);
        } else if (net.before && net.after) {
            net.entry.was = net.was;
            out.changed.push_back(net.entry);
        }
        // Appeared and went within the item: nothing left of it.
    }
}

void AttributeSoftware(const Trace& trace, RunReport& report) {
    report.softwareWatched = trace.softwareWatch.seen && !trace.softwareWatch.views.empty();
    const std::vector<ItemSpan> spans = SpansOf(report);
    const int n = int(report.items.size());
    std::vector<std::vector<NetChange>> nets(n + 1);  // [0]: outside the items
    std::vector<std::map<std::pair<std::string, std::string>, size_t>> index(n + 1);
    for (const SoftwareChange& change : trace.software) {
        // The watching reads the entries as each process of the run ends, before
        // it learns of what the run does next: a change is the item's that runs
        // when it is seen.
        const int owner = ItemAt(spans, change.t);
        const auto key = std::make_pair(change.view, LowerAscii(change.key));
        const auto found = index[owner].find(key);
        const bool first = found == index[owner].end();
        if (first) {
            index[owner][key] = nets[owner].size();
            nets[owner].emplace_back();
        }
        AddChange(nets[owner][first ? nets[owner].size() - 1 : found->second], change, first);
    }
    Settle(nets[0], report.outsideItems);
    for (int i = 0; i < n; ++i) Settle(nets[i + 1], report.items[i].software);
}

void AttributeDialogs(const Trace& trace, RunReport& report) {
    const std::vector<ItemSpan> spans = SpansOf(report);
    for (size_t d = 0; d < trace.dialogs.size(); ++d) {
        const TracedDialog& dialog = trace.dialogs[d];
        const int owner = dialog.process >= 0 ? report.processItem[dialog.process] : ItemAt(spans, dialog.since);
        if (owner > 0 && owner <= int(report.items.size())) report.items[owner - 1].dialogs.push_back(int(d));
    }
}

// ---- verdicts ----

Verdict FromSoftware(const RunReport& report, const ItemReport& item) {
    if (!item.software.added.empty() || !item.software.changed.empty()) return Verdict::Installed;
    if (!item.software.removed.empty()) return Verdict::Removed;
    return report.softwareWatched ? Verdict::NothingRegistered : Verdict::Unverified;
}

Verdict Judge(const Trace& trace, const RunReport& report, const ItemReport& item) {
    if (item.started == false) return Verdict::NotStarted;
    if (!item.started) {
        if (report.endedEarly && item.number > report.endedIn) return Verdict::NotReached;
        if (!trace.sequencerEnded) return Verdict::Cut;
        return FromSoftware(report, item);  // snapshots saw no process, yet the run went past it
    }
    if (item.own.failure || item.installer.failure) return Verdict::Failed;
    if (StillGoing(trace, item)) return Verdict::Cut;
    if (item.own.restart || item.installer.restart) return Verdict::RestartRequired;
    return FromSoftware(report, item);
}

}  // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::NotStarted: return "not-started";
        case Verdict::NotReached: return "not-reached";
        case Verdict::Cut: return "cut";
        case Verdict::Failed: return "failed";
        case Verdict::RestartRequired: return "restart-required";
        case Verdict::Installed: return "installed";
        case Verdict::Removed: return "removed";
        case Verdict::NothingRegistered: return "nothing-registered";
        case Verdict::Unverified: return "unverified";
    }
    return "";
}

bool StillGoing(const Trace& trace, const ItemReport& item) {
    if (item.started != true) return false;
    const int from = item.wait ? item.own.from : item.process;
    if (from >= 0 && !Ended(trace, from)) return true;
    const FollowUp& follow = item.followUp;
    if (!follow.end && follow.outcome != Outcome::None && !follow.interrupted) return true;
    return item.installer.from >= 0 && !Ended(trace, item.installer.from);
}

void JudgeItems(const Trace& trace, RunReport& report) {
    for (ItemReport& item : report.items) {
        item.wait = FindWait(trace, item);
        ExitReports(trace, item);
    }
    AttributeSoftware(trace, report);
    AttributeDialogs(trace, report);
    for (ItemReport& item : report.items) item.verdict = Judge(trace, report, item);
}
