// report.html: one self-contained page (no script, nothing loaded from
// elsewhere) that reads the same with scripts turned off: the summary and the
// warnings, the run as a timeline, where the time went, then each item. Every
// value from the trace is escaped.
#include <algorithm>
#include <cstdio>

#include "tracer/report/follow_up.h"
#include "tracer/report/page_style.h"
#include "tracer/report/renderers.h"
#include "tracer/report/report_format.h"
#include "tracer/report/report_words.h"
#include "tracer/report/run_summary.h"
#include "tracer/report/timeline_svg.h"

namespace {

// What the report adds to the page style it shares with the summary.
const char Style[] = R"(
.verdict{font-size:15px;margin:6px 0 14px;padding:8px 12px;border-radius:4px}
.verdict.ok{background:#e7f5ec;border-left:5px solid #2e9e5b}
.verdict.bad{background:#fdecea;border-left:5px solid #d93025}
table.facts th{text-align:left;padding:2px 18px 2px 0;font-weight:600;vertical-align:top;color:#4a5468;white-space:nowrap}
table.facts td{padding:2px 0}
table.time td,table.time th{padding:3px 14px 3px 0;text-align:right}
table.time th{text-align:left;font-weight:normal}
ul.warnings{list-style:none;padding:0;margin:0}
ul.warnings li{border-left:5px solid #e8a33d;background:#fff7e8;padding:6px 10px;margin:5px 0}
ul.warnings li.strong{border-color:#d93025;background:#fdecea}
.item{border:1px solid #dde1e8;border-radius:4px;padding:4px 14px 10px;margin:12px 0}
.item.bad{border-color:#e57373}
p.itemverdict{margin:6px 0 8px;padding:6px 10px;border-radius:4px;background:#f6f7f9}
p.itemverdict.bad{background:#fdecea}
ul.plain{margin:0;padding-left:18px}
svg text{font-family:"Segoe UI",system-ui,"DejaVu Sans",sans-serif;font-size:12px;fill:#1f2430}
svg text.label{font-weight:600}svg text.label.bad{fill:#c62828}
svg text.sub{fill:#5f6b7e;font-size:11px}
svg text.tick{text-anchor:middle;fill:#5f6b7e;font-size:11px}
svg text.cutlabel{text-anchor:end;fill:#d93025;font-weight:600}
svg .grid{stroke:#e3e6ec;stroke-width:1}
svg .stripe{fill:#f6f7f9}
svg .sequencer{fill:#7a8394}
svg .import{fill:#9fa8da}
svg .own{fill:#2f6fba}
svg .search{fill:#b8c0cc}
svg .vain{fill:url(#hatch);stroke:#b71c1c;stroke-width:1}
svg .installer{fill:#2e9e5b}
svg .pause{fill:#f2c14e}
svg .child{fill:#8e6cc2}
svg .overlap{fill:#d93025}
svg .window{fill:#30343b}
svg .running{stroke:#1f2430;stroke-dasharray:3 2;stroke-width:1}
svg .failed{stroke:#d93025;stroke-width:2.5;fill:none}
svg .cut{stroke:#d93025;stroke-width:2;stroke-dasharray:6 4}
@media print{.scroll{overflow:visible}}
)";

// Bytes from the traced machine, escaped, shown in its code page.
struct Escape {
    // Holds the report's code page, so each call site writes H(text) instead of passing the page
    // every time.
    const SingleByteCodePage* page;
    std::string operator()(const std::string& bytes) const { return HtmlBytes(bytes, page); }
};

// Both label and html are inserted as given, so callers escape them first. An empty label
// continues the group above it, as the dialogs, processes and windows lists do.
std::string Row(const std::string& label, const std::string& html) {
    return "<tr><th>" + label + "</th><td>" + html + "</td></tr>\n";
}

// p is an index into report.trace->processes; the words describing that process's life are turned
// into HTML in the report's code page.
std::string ProcessLife(const RunReport& report, int p) {
    return AsHtml(ProcessLifeWords(*report.trace, p), report.codePage);
}

// These verdicts mark an item as gone wrong. They redden the item's verdict line, and its border
// too, which a GaveUp follow-up also reddens.
bool BadVerdict(Verdict verdict) {
    return verdict == Verdict::Failed || verdict == Verdict::NotStarted || verdict == Verdict::NotReached ||
           verdict == Verdict::Cut;
}

// These warning codes get the red style; any other code, including a new one, is shown in amber.
bool Strong(const Warning& warning) {
    return warning.code == "vain-search" || warning.code == "overlap" || warning.code == "trace-incomplete" ||
           warning.code == "start-failed" || warning.code == "sequencer-ended-early" || warning.code == "dialog";
}

// The one-line verdict of the whole run: completeness, early end, wall time, item and verdict
// counts, and warnings, joined by middle dots (&#183;).
std::string RunVerdict(const RunReport& report) {
    const int warnings = int(report.warnings.size());
    int started = 0, followed = 0;
    for (const ItemReport& item : report.items) {
        // Comparing with true counts only items known to have started; an item whose start is
        // unknown counts as not started.
        started += item.started == true;
        followed += item.followUp.outcome == Outcome::Followed;
    }
    std::string text = report.complete ? "Traced to its end" : "The trace is INCOMPLETE";
    if (report.endedEarly) text += " &#183; installseq ENDED EARLY";
    if (report.totals.wall) text += " &#183; " + FormatSeconds(*report.totals.wall);
    text += " &#183; " + std::to_string(report.itemCount) + (report.itemCount == 1 ? " item, " : " items, ") +
            std::to_string(started) + " started, " + std::to_string(followed) + " followed to their installer";
    // How many items had each verdict, in the order of the verdicts.
    for (int v = int(Verdict::NotStarted); v <= int(Verdict::Unverified); ++v) {
        int count = 0;
        for (const ItemReport& item : report.items) count += int(item.verdict) == v;
        if (count) text += ", " + std::to_string(count) + " " + VerdictName(Verdict(v));
    }
    text += " &#183; " + (warnings ? std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings")
                                   : std::string("no warnings"));
    // The box is green whenever there are no warnings; failed items alone do not turn it red.
    return "<p class=\"verdict " + std::string(warnings ? "bad" : "ok") + "\">" + text + "</p>\n";
}

// The facts table at the top: where the trace ends early, the machine, the sequencer run, the list
// read and its language, the tracer, and the restart and installed-program states.
std::string Summary(const RunReport& report) {
    const Trace& trace = *report.trace;
    const Escape H{report.codePage};
    const TraceHeader& header = trace.header;
    std::string out = "<table class=\"facts\">\n";
    if (report.cut)
        out += Row("trace ends", FormatSeconds(report.cut->at) + ": " + H(report.cut->doing));
    // The machine and the run, as newer traces name them.
    std::string machine = header.computer ? "<b>" + HtmlText(*header.computer) + "</b>" : "";
    // Either Windows field alone is enough; with only a version, the product is written as
    // Windows, e.g. "Windows 10.0".
    if (header.windowsVersion || header.windowsProduct) {
        std::string windows = header.windowsProduct ? H(*header.windowsProduct) : "Windows";
        if (header.windowsVersion) windows += " " + H(*header.windowsVersion);
        machine += (machine.empty() ? "" : ", ") + windows;
    }
    // Each part adds its own comma only when something came before it, so the row reads well with
    // any subset of computer, Windows and run.
    if (header.run) machine += (machine.empty() ? "run <code>" : ", run <code>") + H(*header.run) + "</code>";
    if (!machine.empty()) out += Row("machine", machine);
    std::string sequencer = "<code>" + H(header.sequencerPath) + "</code>";
    if (header.sequencerSize) sequencer += " (" + std::to_string(*header.sequencerSize) + " bytes)";
    // Without a seen start there is no pid or time to show, so the row holds only the sequencer's
    // path and size.
    if (trace.sequencerStarted) {
        sequencer += ", pid " + std::to_string(trace.sequencerPid) + ", " + FormatSeconds(trace.sequencerStart) +
                     " to " + (trace.sequencerEnded ? FormatSeconds(trace.sequencerEnd) : "the end of the trace");
        if (trace.sequencerExitCode) sequencer += ", exit code " + FormatExitCode(*trace.sequencerExitCode);
    }
    out += Row("sequencer", sequencer);
    if (header.currentDirectory) out += Row("current folder", "<code>" + H(*header.currentDirectory) + "</code>");
    std::string list = "<code>" + H(header.listPath) + "</code>";
    // When the list was not read, the error follows if there is one, and the row says the run
    // worked from an empty list.
    list += header.listBytes ? " (" + std::to_string(header.listBytes->size()) + " bytes)"
                             : " (not read" + (header.listError.empty() ? "" : ": " + H(header.listError)) +
                                   "; the run had an empty list)";
    out += Row("install list", list);
    const InstallListSource& source = report.list.source;
    out += Row("language", "key <code>" + H(source.LanguageKey) + "</code> " + H(report.list.keyOrigin) + ", tag <code>" +
                               H(source.LanguageTag) + "</code>, section <code>[" + H(source.ListSection) + "]</code>");
    std::string by = "installtrace " + H(header.installtrace);
    if (header.bits) by += " (" + std::to_string(*header.bits) + "-bit)";
    if (header.utc) by += ", " + H(*header.utc);
    // Any other watch mode adds nothing to the row.
    if (trace.watchMode == "job") by += ", processes followed with a job object";
    if (trace.watchMode == "snapshots") by += ", processes followed by snapshots of the process list";
    out += Row("traced by", by);
    if (header.codePageSeen) out += Row("code page", std::to_string(header.codePage));
    out += Row("restart pending", AsHtml(RestartPendingWords(header), report.codePage));
    out += Row("installed programs", AsHtml(SoftwareWatchWords(trace), report.codePage));
    return out + "</table>\n";
}

// Always writes the heading; with no warnings it says None instead of showing an empty list.
std::string Warnings(const RunReport& report) {
    const Escape H{report.codePage};
    std::string out = "<h2>Warnings</h2>\n";
    if (report.warnings.empty()) return out + "<p>None.</p>\n";
    out += "<ul class=\"warnings\">\n";
    for (const Warning& warning : report.warnings)
        out += std::string("<li") + (Strong(warning) ? " class=\"strong\"" : "") + ">" +
               (warning.item ? "<a href=\"#item" + std::to_string(warning.item) + "\">item " +
                                   std::to_string(warning.item) + "</a> "
                             : std::string()) +
               "<span class=\"code\">" + warning.code + "</span>: " + H(warning.message) + "</li>\n";
    return out + "</ul>\n";
}

// Each row shows its time and, except the wall row, its share of the wall time. A missing value,
// or a missing or zero wall time, leaves the share cell empty.
std::string TimeTable(const RunReport& report) {
    const Totals& totals = report.totals;
    const struct {
        const char* label;
        Time value;
    } rows[] = {{"in the items' processes and installers", totals.installers},
                {"in vain searches", totals.vainSearch},
                {"in pauses", totals.pauses},
                {"the rest (starts, searches that found a window, imports)", totals.other},
                {"wall time of installseq", totals.wall}};
    std::string out = "<h2>Where the time went</h2>\n<table class=\"time\">\n";
    for (const auto& row : rows) {
        std::string share;
        // The wall row is recognised by its label starting with 'w', the only label that does. For
        // example, 30 s in installers out of a 60 s wall gives "50 %".
        if (row.value && totals.wall && *totals.wall > 0 && row.label[0] != 'w') {
            char text[16];
            std::snprintf(text, sizeof text, "%.0f %%", 100 * *row.value / *totals.wall);
            share = text;
        }
        out += "<tr><th>" + std::string(row.label) + "</th><td>" + FormatTime(row.value) + "</td><td>" + share +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}

// Lists added, then changed, then removed entries, telling SoftwareWords which entries are
// changes.
std::string SoftwareHtml(const RunReport& report, const SoftwareChanges& software) {
    std::string out;
    const auto list = [&](const std::vector<SoftwareEntry>& entries, const char* verb, bool changed) {
        for (const SoftwareEntry& entry : entries)
            out += std::string("<li>") + verb + " " + AsHtml(SoftwareWords(entry, changed), report.codePage) + "</li>\n";
    };
    list(software.added, "added", false);
    list(software.changed, "changed", true);
    list(software.removed, "removed", false);
    // Returns an empty string, not an empty list, when nothing changed, so callers can leave out
    // their row or section.
    return out.empty() ? out : "<ul class=\"plain\">\n" + out + "</ul>";
}

// One item's box, whose id is the anchor the warnings link to. It holds a heading with the verdict
// tag, the verdict words, then a facts table of the command, processes, follow-up, pause,
// software, dialogs, other processes and windows.
std::string ItemHtml(const RunReport& report, const ItemReport& item) {
    const Trace& trace = *report.trace;
    const Escape H{report.codePage};
    // The border also turns red when the follow-up gave up, even with a good verdict; the verdict
    // line below reddens for bad verdicts only.
    const bool bad = BadVerdict(item.verdict) || item.followUp.outcome == Outcome::GaveUp;
    const std::string verdict = VerdictName(item.verdict);
    std::string out = "<div class=\"item" + std::string(bad ? " bad" : "") + "\" id=\"item" +
                      std::to_string(item.number) + "\">\n<h3>Item " + std::to_string(item.number) +
                      " <span class=\"tag " + verdict + "\">" + verdict + "</span>" +
                      (item.seconds ? " " + FormatSeconds(*item.seconds) + " in all" : std::string()) + "</h3>\n";
    out += "<p class=\"itemverdict" + std::string(BadVerdict(item.verdict) ? " bad" : "") + "\">" +
           AsHtml(VerdictWords(report, item), report.codePage) + "</p>\n";
    out += "<table class=\"facts\">\n" + Row("command line", "<code>" + H(item.path) + "</code>") +
           Row("title", "<code>&quot;" + H(item.title) + "&quot;</code>") +
           Row("pause", std::to_string(item.time) + " s" + (item.time < 0 ? " (none)" : ""));
    // An installwait item shows installwait and the command it started instead of a single
    // process; a command index below 0 means no command was started.
    if (item.wait) {
        out += Row("installwait", AsHtml(WaitWords(trace, *item.wait), report.codePage));
        out += Row("command", item.wait->command >= 0 ? ProcessLife(report, item.wait->command)
                                                      : std::string("none: installwait started no process for it"));
    } else if (item.process >= 0) {
        out += Row("process", ProcessLife(report, item.process));
    }
    // Only items known to have started get exit rows; for an installwait item the code shown is
    // the command's.
    if (item.started == true) {
        out += Row("exit code", AsHtml(ExitCodeWords(trace, item.own), report.codePage) +
                                    (item.wait ? " (the command's)" : ""));
        // The installer row appears when either an installer process or a pid is known; without a
        // process index it shows the bare pid.
        if (item.installer.from >= 0 || item.installer.pid)
            out += Row("installer exit",
                       (item.installer.process >= 0 ? AsHtml(ProcessWords(trace, item.installer.process), report.codePage)
                                                    : "pid " + std::to_string(*item.installer.pid)) +
                           ": " + AsHtml(ExitCodeWords(trace, item.installer), report.codePage));
    }
    out += Row("follow-up", AsHtml(FollowUpWords(report, item), report.codePage));
    for (const Candidate& candidate : item.followUp.candidates)
        out += Row("", "candidate <code>&quot;" + H(candidate.title) + "&quot;</code>: " + H(candidate.reason));
    if (item.followUp.moreCandidates)
        out += Row("", "and " + std::to_string(item.followUp.moreCandidates) + " more windows of the class");
    // Shown only when both the start and the length of the pause were seen.
    if (item.pauseBegin && item.pauseSeconds)
        out += Row("pause taken", FormatSeconds(*item.pauseSeconds) + " from " + FormatSeconds(*item.pauseBegin));
    const std::string software = SoftwareHtml(report, item.software);
    if (!software.empty()) out += Row("software", software);
    bool first = true;
    // Only the first row of each list carries the label, so the list reads as one labelled group;
    // first is reset before each list.
    for (int d : item.dialogs) {
        const TracedDialog& dialog = trace.dialogs[d];
        out += Row(first ? "dialogs" : "", AsHtml(DialogWords(dialog), report.codePage) + "; " +
                                               AsHtml(DialogTimeWords(report, dialog), report.codePage));
        first = false;
    }
    first = true;
    for (int p : item.processes) {
        // Skips processes already shown above (the item's process, the installer it was followed
        // to, installwait's hand-off and command), so none appears twice.
        if (p == item.process || p == item.followUp.installer) continue;
        if (item.wait && (p == item.wait->handOff || p == item.wait->command)) continue;
        out += Row(first ? "other processes" : "", ProcessLife(report, p));
        first = false;
    }
    first = true;
    for (const ItemWindow& window : item.windows) {
        out += Row(first ? "windows" : "",
                   H(window.className) + " <code>&quot;" + H(window.title) + "&quot;</code>" +
                       (window.pid ? ", pid " + std::to_string(*window.pid) : std::string()) + ", " +
                       FormatSeconds(window.first) + " to " +
                       (window.last ? FormatSeconds(*window.last) : std::string("the end of the trace")));
        first = false;
    }
    return out + "</table>\n</div>\n";
}

}  // namespace

// Builds the page in reading order: run verdict, facts, warnings, timeline, time table, the items,
// then software changed outside any item.
std::string RenderHtml(const RunReport& report) {
    std::string out = PageStart("installtrace report", Style);
    // Appended piece by piece: a long trace makes a page of many megabytes,
    // which is not copied whole again.
    out += RunVerdict(report);
    out += Summary(report);
    out += Warnings(report);
    // The timeline SVG sits in a scrolling div, so a wide chart does not widen the page; the print
    // CSS lets it overflow instead.
    out += "<h2>Timeline</h2>\n<p>Seconds from the start of the trace. Hover over a bar for its details.</p>\n"
           "<div class=\"scroll\">\n";
    out += TimelineSvg(report);
    out += "</div>\n";
    out += TimeTable(report);
    out += "<h2>Items</h2>\n";
    // An empty item list gets a sentence instead of an empty section.
    if (report.items.empty()) out += "<p>The install list holds no items for this language.</p>\n";
    for (const ItemReport& item : report.items) out += ItemHtml(report, item);
    // The section appears only when something changed outside the items.
    if (!report.outsideItems.Empty())
        out += "<h2>Software changed outside the items</h2>\n" + SoftwareHtml(report, report.outsideItems) + "\n";
    out += "</body>\n</html>\n";
    return out;
}
