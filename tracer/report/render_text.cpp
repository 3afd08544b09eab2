// report.txt: what happened to each item, for a person at a console. Bytes
// from the traced machine are written as they are, control characters as \xNN.
#include <cstdio>

#include "companion/command_line.h"
#include "tracer/report/follow_up.h"
#include "tracer/report/renderers.h"
#include "tracer/report/report_format.h"
#include "tracer/report/run_summary.h"

namespace {

std::string Quoted(const std::string& bytes) { return "\"" + PrintableBytes(bytes) + "\""; }

// "pid 312 (setup.exe), 0.17 s to 0.18 s, exit code 0"
std::string ProcessLife(const Trace& trace, int p) {
    const TracedProcess& process = trace.processes[p];
    std::string text = ProcessName(trace, p) + ", " + FormatSeconds(process.start) + " to ";
    if (!process.end) return text + "the end of the trace, still running";
    text += FormatSeconds(*process.end);
    if (process.exitCode) text += ", exit code " + FormatExitCode(*process.exitCode);
    return text;
}

void Line(std::string& out, const std::string& label, const std::string& text) {
    char padded[32];
    std::snprintf(padded, sizeof padded, "  %-16s", label.c_str());
    out += padded + text + "\n";
}

std::string Header(const RunReport& report) {
    const Trace& trace = *report.trace;
    const TraceHeader& header = trace.header;
    std::string out = "installtrace report\n";
    Line(out, "trace", report.complete ? "complete: the run was traced to its end"
                                       : "INCOMPLETE: it ends at " + FormatSeconds(report.cut->at) +
                                             "; then " + report.cut->doing);
    std::string sequencer = PrintableBytes(header.sequencerPath);
    if (header.sequencerSize) sequencer += " (" + std::to_string(*header.sequencerSize) + " bytes)";
    if (trace.sequencerStarted) {
        sequencer += ", pid " + std::to_string(trace.sequencerPid) + ", started " +
                     FormatSeconds(trace.sequencerStart);
        if (trace.sequencerEnded) {
            sequencer += ", ended " + FormatSeconds(trace.sequencerEnd);
            if (trace.sequencerExitCode)
                sequencer += ", exit code " + FormatExitCode(*trace.sequencerExitCode);
        }
    } else {
        sequencer += ", not started within the trace";
    }
    Line(out, "sequencer", sequencer);
    if (header.currentDirectory) Line(out, "folder", PrintableBytes(*header.currentDirectory));
    std::string by = "installtrace " + PrintableBytes(header.installtrace);
    if (header.bits) by += " (" + std::to_string(*header.bits) + "-bit)";
    if (header.utc) by += ", " + PrintableBytes(*header.utc);
    if (trace.watchMode == "job") by += ", processes followed with a job object";
    if (trace.watchMode == "snapshots") by += ", processes followed by snapshots";
    Line(out, "traced by", by);
    std::string list = PrintableBytes(header.listPath);
    if (header.listBytes)
        list += " (" + std::to_string(header.listBytes->size()) + " bytes)";
    else
        list += " (not read" +
                (header.listError.empty() ? "" : ": " + PrintableBytes(header.listError)) +
                "; the run had an empty list)";
    Line(out, "install list", list);
    const InstallListSource& source = report.list.source;
    Line(out, "language",
         "key " + Quoted(source.LanguageKey) + " " + PrintableBytes(report.list.keyOrigin) + ", tag " +
             Quoted(source.LanguageTag) + ", section [" + PrintableBytes(source.ListSection) +
             "], " + std::to_string(report.itemCount) +
             (report.itemCount == 1 ? " item" : " items"));
    return out;
}

std::string Imports(const RunReport& report) {
    const Trace& trace = *report.trace;
    std::string out = "\nregistry imports\n";
    const char* names[2] = {"sys_hide.reg", "arunonce.reg"};
    for (int i = 0; i < 2; ++i)
        Line(out, names[i],
             report.imports[i].process >= 0 ? ProcessLife(trace, report.imports[i].process)
                                            : "not seen");
    return out;
}

std::string FollowUpText(const Trace& trace, const ItemReport& item) {
    const FollowUp& follow = item.followUp;
    switch (follow.outcome) {
        case Outcome::None: return "none: the item did not start";
        case Outcome::Unknown:
            if (item.started != true) return "not seen";
            if (item.process >= 0 && !trace.processes[item.process].end)
                return "not begun: its process still runs when the trace ends";
            return "still searching when the trace ends (" + std::to_string(follow.searches) +
                   " of " + std::to_string(int(SearchCount)) + " searches)";
        case Outcome::GaveUp:
            return "gave up after searching " + FormatTime(follow.searchSeconds) +
                   " in vain for a window of class " + InstallerWindowClass + " whose title holds " +
                   Quoted(item.title);
        case Outcome::NotFoundOwner:
            return "found window " + Quoted(follow.windowTitle) + " after " +
                   FormatTime(follow.searchSeconds) + ", but its process " +
                   (follow.installerPid ? "(pid " + std::to_string(*follow.installerPid) + ")"
                                        : std::string("(not known)")) +
                   " could not be waited for; the run went on at once";
        case Outcome::Followed: break;
    }
    if (follow.window < 0)
        return "followed: the search ended after " + FormatTime(follow.searchSeconds) +
               ", so it found a window, one up too briefly for the watching to see";
    std::string text = "followed: found " + Quoted(follow.windowTitle) + " after " +
                       FormatTime(follow.searchSeconds) + " of searching; waited for ";
    if (follow.installer >= 0) return text + ProcessLife(trace, follow.installer);
    return text + (follow.installerPid ? "pid " + std::to_string(*follow.installerPid) : "its process") +
           " (not a process of the run)" + (follow.end ? " until " + FormatSeconds(*follow.end) : "");
}

std::string ItemText(const RunReport& report, const ItemReport& item) {
    const Trace& trace = *report.trace;
    std::string status = item.started == true    ? OutcomeName(item.followUp.outcome)
                         : item.started == false ? "did not start"
                                                 : "not seen";
    if (item.started == true && item.followUp.outcome == Outcome::Unknown) status = "running";
    std::string out = "\nitem " + std::to_string(item.number) + "  " + status;
    if (item.seconds) out += ", " + FormatSeconds(*item.seconds) + " in all";
    out += "\n";
    Line(out, "command line", PrintableBytes(item.path));
    Line(out, "title", Quoted(item.title) + ", pause " + std::to_string(item.time) + " s" +
                           (item.time < 0 ? " (none)" : ""));
    if (item.process >= 0)
        Line(out, "process", ProcessLife(trace, item.process));
    else if (item.started == false)
        Line(out, "process", "none: the start failed" +
                                 (item.begin ? " at about " + FormatSeconds(*item.begin) : std::string()));
    Line(out, "follow-up", FollowUpText(trace, item));
    for (const Candidate& candidate : item.followUp.candidates)
        Line(out, "", "candidate " + Quoted(candidate.title) + ": " + PrintableBytes(candidate.reason));
    if (item.pauseBegin && item.pauseSeconds)
        Line(out, "pause", FormatSeconds(*item.pauseSeconds) + " from " + FormatSeconds(*item.pauseBegin));
    bool first = true;
    for (int p : item.processes) {
        if (p == item.process || p == item.followUp.installer) continue;
        Line(out, first ? "other processes" : "", ProcessLife(trace, p));
        first = false;
    }
    first = true;
    for (const ItemWindow& window : item.windows) {
        Line(out, first ? "windows" : "",
             PrintableBytes(window.className) + " " + Quoted(window.title) +
                 (window.pid ? ", pid " + std::to_string(*window.pid) : std::string()) + ", " +
                 FormatSeconds(window.first) + " to " +
                 (window.last ? FormatSeconds(*window.last) : std::string("the end of the trace")));
        first = false;
    }
    return out;
}

std::string Warnings(const RunReport& report) {
    std::string out = "\nwarnings\n";
    if (report.warnings.empty()) return out + "  none\n";
    for (const Warning& warning : report.warnings)
        out += "  " + (warning.item ? "item " + std::to_string(warning.item) + " " : std::string()) +
               warning.code + ": " + warning.message + "\n";
    return out;
}

std::string TimeTotals(const RunReport& report) {
    const struct {
        const char* label;
        Time value;
    } rows[] = {{"wall", report.totals.wall},
                {"installers", report.totals.installers},
                {"vain searches", report.totals.vainSearch},
                {"pauses", report.totals.pauses},
                {"other", report.totals.other}};
    std::string out = "\nwhere the time went\n";
    for (const auto& row : rows) {
        char line[96];
        std::snprintf(line, sizeof line, "  %-16s%12s\n", row.label, FormatTime(row.value).c_str());
        out += line;
    }
    return out;
}

}  // namespace

std::string RenderText(const RunReport& report) {
    std::string out = Header(report) + Imports(report);
    for (const ItemReport& item : report.items) out += ItemText(report, item);
    return out + Warnings(report) + TimeTotals(report);
}
