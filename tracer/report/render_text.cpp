// report.txt: what happened to each item, for a person at a console. Bytes
// from the traced machine are written as they are, control characters as \xNN.
#include <cstdio>

#include "companion/command_line.h"
#include "tracer/report/follow_up.h"
#include "tracer/report/renderers.h"
#include "tracer/report/report_format.h"
#include "tracer/report/report_words.h"
#include "tracer/report/run_summary.h"

namespace {

// Escapes the bytes first and adds the quotes after, so a quote byte inside the text is written as
// it is.
std::string Quoted(const std::string& bytes) { return "\"" + PrintableBytes(bytes) + "\""; }

// p is an index into trace.processes, not a pid.
std::string ProcessLife(const Trace& trace, int p) { return AsText(ProcessLifeWords(trace, p)); }

// One labelled line: two spaces, the label left-aligned in 16 columns, then the text, so the
// values of a block line up; "trace" and "complete" give "  trace           complete". The buffer
// holds the two spaces and at most 29 label characters, so a longer label is cut.
void Line(std::string& out, const std::string& label, const std::string& text) {
    char padded[32];
    std::snprintf(padded, sizeof padded, "  %-16s", label.c_str());
    out += padded + text + "\n";
}

// The first block: the state of the trace, then the machine, installseq, what traced it, the
// install list and its language, and last the restart and software-watch lines.
std::string Header(const RunReport& report) {
    const Trace& trace = *report.trace;
    const TraceHeader& header = trace.header;
    std::string out = "installtrace report\n";
    // When the run is not complete report.cut is read, so an incomplete RunReport must carry a
    // cut.
    std::string state = report.complete ? "complete: the run was traced to its end"
                                        : "INCOMPLETE: it ends at " + FormatSeconds(report.cut->at) +
                                              "; then " + report.cut->doing;
    if (report.endedEarly)
        state += "; installseq ENDED EARLY, at " + FormatSeconds(trace.sequencerEnd) +
                 ", before its last step (see the warnings)";
    Line(out, "trace", state);
    // The machine and the run, as newer traces name them.
    std::string machine = header.computer ? PrintableText(*header.computer) : "";
    if (header.windowsVersion || header.windowsProduct) {
        std::string windows = header.windowsProduct ? PrintableBytes(*header.windowsProduct) : "Windows";
        if (header.windowsVersion) windows += " " + PrintableBytes(*header.windowsVersion);
        machine += (machine.empty() ? "" : ", ") + windows;
    }
    if (header.run) machine += (machine.empty() ? "run " : ", run ") + PrintableBytes(*header.run);
    // With no computer, Windows or run recorded, the machine line is left out.
    if (!machine.empty()) Line(out, "machine", machine);
    std::string sequencer = PrintableBytes(header.sequencerPath);
    if (header.sequencerSize) sequencer += " (" + std::to_string(*header.sequencerSize) + " bytes)";
    // The pid and start only when the trace saw installseq start, its end only when that was seen,
    // and an exit code only when one was read.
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
    // Any other watch mode adds nothing to the line.
    if (trace.watchMode == "job") by += ", processes followed with a job object";
    if (trace.watchMode == "snapshots") by += ", processes followed by snapshots";
    Line(out, "traced by", by);
    std::string list = PrintableBytes(header.listPath);
    // Bytes present means the list was read; otherwise the read error, when there is one, goes
    // into the note.
    if (header.listBytes)
        list += " (" + std::to_string(header.listBytes->size()) + " bytes)";
    else
        list += " (not read" +
                (header.listError.empty() ? "" : ": " + PrintableBytes(header.listError)) +
                "; the run had an empty list)";
    Line(out, "install list", list);
    const InstallListSource& source = report.list.source;
    // itemCount 1 ends in "1 item"; 0 or 2 end in "0 items" or "2 items".
    Line(out, "language",
         "key " + Quoted(source.LanguageKey) + " " + PrintableBytes(report.list.keyOrigin) + ", tag " +
             Quoted(source.LanguageTag) + ", section [" + PrintableBytes(source.ListSection) +
             "], " + std::to_string(report.itemCount) +
             (report.itemCount == 1 ? " item" : " items"));
    // The code page is shown only when the trace recorded one.
    if (header.codePageSeen) Line(out, "code page", std::to_string(header.codePage));
    Line(out, "restart pending", AsText(RestartPendingWords(header)));
    Line(out, "software watch", AsText(SoftwareWatchWords(trace)));
    return out;
}

// Two fixed lines, the first for report.imports[0] and the second for [1]; a negative process
// index means that import was not seen.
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

// Writes the added, then the changed, then the removed entries; the label goes on the first line
// written across all three lists, so the group reads as one block, and no changes write nothing.
// Only changed entries get their earlier values (", was ...").
void Software(std::string& out, const char* label, const SoftwareChanges& software) {
    bool first = true;
    const auto list = [&](const std::vector<SoftwareEntry>& entries, const char* verb, bool changed) {
        for (const SoftwareEntry& entry : entries) {
            Line(out, first ? label : "", verb + AsText(SoftwareWords(entry, changed)));
            first = false;
        }
    };
    list(software.added, "added ", false);
    list(software.changed, "changed ", true);
    list(software.removed, "removed ", false);
}

// One item's block. The process lines take one of three forms: an installwait item shows the wait
// and the command it started, another item its own process, and an item whose start failed why it
// has none.
std::string ItemText(const RunReport& report, const ItemReport& item) {
    const Trace& trace = *report.trace;
    std::string out = "\nitem " + std::to_string(item.number) + "  " + VerdictName(item.verdict);
    if (item.seconds) out += ", " + FormatSeconds(*item.seconds) + " in all";
    out += "\n";
    Line(out, "verdict", AsText(VerdictWords(report, item)));
    Line(out, "command line", PrintableBytes(item.path));
    // A negative pause is marked: time -1 gives "pause -1 s (none)".
    Line(out, "title", Quoted(item.title) + ", pause " + std::to_string(item.time) + " s" +
                           (item.time < 0 ? " (none)" : ""));
    if (item.wait) {
        Line(out, "installwait", AsText(WaitWords(trace, *item.wait)));
        Line(out, "command", item.wait->command >= 0 ? ProcessLife(trace, item.wait->command)
                                                     : "none: installwait started no process for it");
    } else if (item.process >= 0) {
        Line(out, "process", ProcessLife(trace, item.process));
    } else if (item.started == false) {
        Line(out, "process", "none: the start failed" +
                                 (item.begin ? " at about " + FormatSeconds(*item.begin) : std::string()));
    }
    // Exit codes only for an item that started; the installer's line when its process index or pid
    // is known, named by its process when there is one and by pid otherwise.
    if (item.started == true) {
        Line(out, "exit code", AsText(ExitCodeWords(trace, item.own)) + (item.wait ? " (the command's)" : ""));
        if (item.installer.from >= 0 || item.installer.pid)
            Line(out, "installer exit",
                 (item.installer.process >= 0 ? ProcessName(trace, item.installer.process)
                                              : "pid " + std::to_string(*item.installer.pid)) +
                     ": " + AsText(ExitCodeWords(trace, item.installer)));
    }
    Line(out, "follow-up", AsText(FollowUpWords(report, item)));
    // Candidates follow under the follow-up line with a blank label; moreCandidates counts the
    // windows of the class that are not listed.
    for (const Candidate& candidate : item.followUp.candidates)
        Line(out, "", "candidate " + Quoted(candidate.title) + ": " + PrintableBytes(candidate.reason));
    if (item.followUp.moreCandidates)
        Line(out, "", "and " + std::to_string(item.followUp.moreCandidates) + " more windows of the class");
    // Written only when both the start and the length of the pause are known.
    if (item.pauseBegin && item.pauseSeconds)
        Line(out, "pause", FormatSeconds(*item.pauseSeconds) + " from " + FormatSeconds(*item.pauseBegin));
    Software(out, "software", item.software);
    // first is reset before each list so that each group gets its label once.
    bool first = true;
    for (int d : item.dialogs) {
        const TracedDialog& dialog = trace.dialogs[d];
        Line(out, first ? "dialogs" : "",
             AsText(DialogWords(dialog)) + "; " + AsText(DialogTimeWords(report, dialog)));
        first = false;
    }
    first = true;
    for (int p : item.processes) {
        // Processes already named above are skipped: the item's own, the installer it followed
        // and, for installwait, the hand-off and the command.
        if (p == item.process || p == item.followUp.installer) continue;
        if (item.wait && (p == item.wait->handOff || p == item.wait->command)) continue;
        Line(out, first ? "other processes" : "", ProcessLife(trace, p));
        first = false;
    }
    first = true;
    for (const ItemWindow& window : item.windows) {
        // A window with no last time was still open when the trace ends.
        Line(out, first ? "windows" : "",
             PrintableBytes(window.className) + " " + Quoted(window.title) +
                 (window.pid ? ", pid " + std::to_string(*window.pid) : std::string()) + ", " +
                 FormatSeconds(window.first) + " to " +
                 (window.last ? FormatSeconds(*window.last) : std::string("the end of the trace")));
        first = false;
    }
    return out;
}

// An item number of 0 ties a warning to no item; an empty list prints "none".
std::string Warnings(const RunReport& report) {
    std::string out = "\nwarnings\n";
    if (report.warnings.empty()) return out + "  none\n";
    for (const Warning& warning : report.warnings)
        out += "  " + (warning.item ? "item " + std::to_string(warning.item) + " " : std::string()) +
               warning.code + ": " + warning.message + "\n";
    return out;
}

// Five rows, each label in 16 columns and the time right-aligned in 12; a total not known prints
// "-". A wall time of 12.345 prints "12.35 s" after five spaces.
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

// Sections in order: header, registry imports, each item in report order, software changed outside
// the items only when there is some, warnings, and the time totals.
std::string RenderText(const RunReport& report) {
    std::string out = Header(report) + Imports(report);
    for (const ItemReport& item : report.items) out += ItemText(report, item);
    if (!report.outsideItems.Empty()) {
        out += "\nsoftware changed outside the items\n";
        Software(out, "software", report.outsideItems);
    }
    out += Warnings(report);
    out += TimeTotals(report);
    return out;
}
