// The run as a timeline in SVG, for report.html: a row per item (its own
// process, the search, the installer followed, the pause, its other processes
// and windows), the registry imports above and below, on one time axis, with
// a legend. Every bar has a <title>, which browsers show on hover without any
// script.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "companion/command_line.h"
#include "tracer/report/follow_up.h"
#include "tracer/report/report_format.h"
#include "tracer/report/report_words.h"
#include "tracer/report/run_summary.h"
#include "tracer/report/timeline_svg.h"

namespace {

// The layout in px: a label column of LabelWidth, the plot of PlotWidth, then a margin of Right.
// Their sum, 230 + 880 + 20 = 1130, is the SVG's width and also where Legend wraps its keys.
const int LabelWidth = 230;
const int PlotWidth = 880;
const int Right = 20;
const int AxisHeight = 28;
// Each row (installseq, the two imports, each item) is 44 px high. Bars sit at fixed offsets
// inside it: windows at y+3, the main bars at y+9 with height 14, and the lane of other processes
// at y+30.
const int RowHeight = 44;
const int LegendHeight = 64;
const double MinimumBar = 2;  // px: a process of a few milliseconds still shows

// Maps seconds to x: from falls on LabelWidth and to on LabelWidth + PlotWidth. With from 0 and to
// 100, t 25 gives 230 + 0.25 * 880 = 450. The division needs to > from; TimelineSvg keeps to at
// least 1.
struct Scale {
    double from = 0, to = 1;
    double X(double t) const { return LabelWidth + (t - from) / (to - from) * PlotWidth; }
};

// Every coordinate is written with one decimal, so 449.96 becomes "450.0".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A tick every step seconds, for at most about a dozen ticks.
double TickStep(double span) {
    // Takes the first step that gives at most 12 ticks. For a span of 100 s: 100/5 = 20 is too
    // many, 100/10 = 10 fits, so the step is 10. Spans past 12 days fall through to whole days,
    // rounded up: 2,000,000 s / 12 / 86400 ≈ 1.93, so 2 days.
    const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600,
                            7200, 14400, 43200, 86400};
    for (double step : steps)
        if (span / step <= 12) return step;
    return std::ceil(span / 12 / 86400) * 86400;
}

// The label's precision follows the step: under a second "2.5 s", under a minute "30 s", otherwise
// minutes and seconds of the rounded time. So 3725 s gives "62:05"; minutes are not carried into
// hours.
std::string TickLabel(double t, double step) {
    char text[32];
    if (step < 1)
        std::snprintf(text, sizeof text, "%.1f s", t);
    else if (step < 60)
        std::snprintf(text, sizeof text, "%.0f s", t);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", std::llround(t) / 60, std::llround(t) % 60);
    return text;
}

// Collects the SVG text in out_. Bar and Marker turn times into x through the Scale, which is held
// by reference, so the Scale must outlive the Svg; TimelineSvg keeps both on its stack.
class Svg {
public:
    explicit Svg(const Scale& scale) : scale_(scale) {}

    // A bar from..to on a row, with its class (colour) and hover text.
    void Bar(double from, double to, double y, double height, const char* kind,
             const std::string& hover, bool running = false) {
        // A bar narrower than MinimumBar is stretched to the right to 2 px. A bar whose to lies
        // before its from has a negative width and also becomes 2 px wide from x0.
        double x0 = scale_.X(from), x1 = scale_.X(to);
        if (x1 - x0 < MinimumBar) x1 = x0 + MinimumBar;
        // The extra "running" class sits beside the kind, so the page can style a bar whose end
        // was not seen. hover goes in unescaped, so callers build it from HtmlBytes, AsHover and
        // &quot;.
        out_ += "<rect class=\"" + std::string(kind) + (running ? " running" : "") + "\" x=\"" +
                Number(x0) + "\" y=\"" + Number(y) + "\" width=\"" + Number(x1 - x0) +
                "\" height=\"" + Number(height) + "\"><title>" + hover + "</title></rect>\n";
    }

    // An X of 10 by 10 px centred on (x, y), in the same "failed" class the legend shows for a
    // start that failed.
    void Marker(double t, double y, const std::string& hover) {
        const double x = scale_.X(t);
        out_ += "<path class=\"failed\" d=\"M" + Number(x - 5) + " " + Number(y - 5) + "l10 10m0 -10l-10 10\"><title>" +
                hover + "</title></path>\n";
    }

    void Raw(const std::string& text) { out_ += text; }
    const std::string& Text() const { return out_; }

private:
    const Scale& scale_;
    std::string out_;
};

// The labels' column is narrow: a long text is cut, with "..." to say so.
std::string Shortened(const std::string& text, size_t most) {
    // Keeps at most `most` bytes: with most 24, a 30-byte title becomes its first 21 bytes plus
    // "...".
    return text.size() <= most ? text : text.substr(0, most - 3) + "...";
}

std::string Span(double from, const Time& to) {
    // An unset end reads as "the end of the trace" and not as a time.
    return FormatSeconds(from) + " to " + (to ? FormatSeconds(*to) : "the end of the trace");
}

// The hover of one process: the caller's heading and the process's words, then its span. When each
// is known, it adds the duration, image path, exit code and breakaway. Each extra goes on its own
// line of the <title>.
std::string ProcessHover(const RunReport& report, int p, const std::string& what) {
    const Trace& trace = *report.trace;
    const TracedProcess& process = trace.processes[p];
    std::string text = what + ": " + AsHover(ProcessWords(trace, p), report.codePage) + "\n" +
                       Span(process.start, process.end);
    if (process.end) text += " (" + FormatSeconds(*process.end - process.start) + ")";
    if (process.image) text += "\n" + HtmlBytes(*process.image, report.codePage);
    if (process.exitCode) text += "\nexit code " + FormatExitCode(*process.exitCode);
    if (process.breakaway) text += "\nleft the job (breakaway)";
    return text;
}

// Callers pass report.end as the fallback, so a bar without a seen end runs to the end of the run.
double EndOr(const Time& end, double fallback) { return end ? *end : fallback; }

// which is 0 for the sys_hide.reg import and 1 for the arunonce.reg import. The label is drawn
// even when the import has no process (process < 0), so the row keeps its place, empty.
void ImportRow(Svg& svg, const RunReport& report, int which, double y, const char* label) {
    const Trace& trace = *report.trace;
    svg.Raw("<text class=\"label\" x=\"8\" y=\"" + Number(y + 20) + "\">" + label + "</text>\n");
    const int p = report.imports[which].process;
    if (p < 0) return;
    const TracedProcess& process = trace.processes[p];
    svg.Bar(process.start, EndOr(process.end, report.end), y + 9, 14, "import",
            ProcessHover(report, p, HtmlBytes(report.imports[which].commandLine)), !process.end);
}

// The processes of the item other than its own and the installer followed, on
// a thin lane; the part of one that runs past the next item's start in red.
void OtherProcesses(Svg& svg, const RunReport& report, const ItemReport& item, Time nextStart,
                    double y) {
    const Trace& trace = *report.trace;
    for (int p : item.processes) {
        if (p == item.process) continue;
        const TracedProcess& process = trace.processes[p];
        const double end = EndOr(process.end, report.end);
        // The installer followed gets its bar from FollowUpBars, so here only its overlap part is
        // drawn.
        const bool installer = p == item.followUp.installer;
        if (!installer) svg.Bar(process.start, end, y + 30, 6, "child", ProcessHover(report, p, "started by the item"), !process.end);
        // Only the part past nextStart is drawn red, over the same lane. A child from 10 s to 50
        // s, with the next item starting at 30 s, gets a child bar for 10..50 and an overlap bar
        // for 30..50.
        if (nextStart && process.start < *nextStart && end > *nextStart)
            svg.Bar(*nextStart, end, y + 30, 6, "overlap",
                    ProcessHover(report, p, "OVERLAP: still running when the next item started at " +
                                               FormatSeconds(*nextStart)),
                    !process.end);
    }
}

void Windows(Svg& svg, const RunReport& report, const ItemReport& item, double y) {
    // Each window of the item is a 3 px strip at the top of its row, from first seen to last seen
    // (or the end of the run). Its hover gives the class, the title in quotes and the span.
    for (const ItemWindow& window : item.windows)
        svg.Bar(window.first, EndOr(window.last, report.end), y + 3, 3, "window",
                "window " + HtmlBytes(window.className, report.codePage) + " &quot;" +
                    HtmlBytes(window.title, report.codePage) +
                    "&quot;\n" + Span(window.first, window.last),
                !window.last);
}

void FollowUpBars(Svg& svg, const RunReport& report, const ItemReport& item, double y) {
    const Trace& trace = *report.trace;
    const FollowUp& follow = item.followUp;
    const TracedProcess& own = trace.processes[item.process];
    // Without an end of the item's own process there is no point where the search began, so no
    // follow-up bar is drawn.
    if (!own.end) return;
    // An interrupted follow-up stops its bars where the sequencer ended, instead of at the end of
    // the report.
    const double lastSeen = follow.interrupted ? trace.sequencerEnd : report.end;
    // The search ends at own end + searchSeconds when that is known. For an Unknown outcome it
    // ends at the later of own end and lastSeen. Otherwise it collapses to the own end, and Bar
    // widens it to 2 px.
    const double searchEnd = follow.searchSeconds                ? *own.end + *follow.searchSeconds
                             : follow.outcome == Outcome::Unknown ? std::max(*own.end, lastSeen)
                                                                  : *own.end;
    const std::string hover = AsHover(FollowUpWords(report, item), report.codePage);
    // A vain search gets the "vain" class, and its hover lists each candidate window's title with
    // its reason. Outcome None draws no search bar at all.
    if (follow.outcome == Outcome::GaveUp) {
        std::string vain = "VAIN SEARCH: " + hover;
        for (const Candidate& candidate : follow.candidates)
            vain += "\n&quot;" + HtmlBytes(candidate.title, report.codePage) +
                    "&quot;: " + HtmlBytes(candidate.reason, report.codePage);
        svg.Bar(*own.end, searchEnd, y + 9, 14, "vain", vain);
    } else if (follow.outcome != Outcome::None) {
        // The search shows as still running only for an Unknown outcome that was not interrupted.
        svg.Bar(*own.end, searchEnd, y + 9, 14, "search", "search for the installer window: " + hover,
                follow.outcome == Outcome::Unknown && !follow.interrupted);
    }
    if (follow.outcome == Outcome::Followed && follow.found) {
        std::string installer = "installer followed";
        if (follow.installer >= 0)
            installer = ProcessHover(report, follow.installer, "installer followed");
        else if (follow.installerPid)
            installer += ": pid " + std::to_string(*follow.installerPid) + " (not a process of the run)";
        installer += "\nwindow &quot;" + HtmlBytes(follow.windowTitle, report.codePage) + "&quot;";
        // The installer bar ends at follow.end, else at the sequencer's end when interrupted, else
        // at the end of the report. The max keeps a found time later than that end from giving a
        // bar that runs backwards.
        const double end = follow.end ? *follow.end : follow.interrupted ? trace.sequencerEnd : report.end;
        svg.Bar(*follow.found, std::max(*follow.found, end), y + 9, 14, "installer", installer, !follow.end);
    }
}

void ItemRow(Svg& svg, const RunReport& report, size_t index, double y) {
    const Trace& trace = *report.trace;
    const ItemReport& item = report.items[index];
    // The label gets the "bad" class for an item failed, not started or not reached, and for a
    // vain search.
    const bool bad = item.verdict == Verdict::Failed || item.verdict == Verdict::NotStarted ||
                     item.verdict == Verdict::NotReached || item.followUp.outcome == Outcome::GaveUp;
    // The title is cut to 24 bytes before HtmlBytes, so the cut can never fall inside an entity.
    // The full path is the label's own <title>.
    svg.Raw("<text class=\"label" + std::string(bad ? " bad" : "") + "\" x=\"8\" y=\"" + Number(y + 18) +
            "\">" + std::to_string(item.number) + "  &quot;" + HtmlBytes(Shortened(item.title, 24), report.codePage) +
            "&quot;<title>" + HtmlBytes(item.path, report.codePage) + "</title></text>\n");
    // The second line names the file of SplitCommandLine's intended candidate (empty when it finds
    // none), then the verdict.
    const ProgramSplit split = SplitCommandLine(item.path);
    const std::string program =
        Shortened(split.candidates.empty() ? "" : FileNameOf(split.candidates[split.intended]), 22);
    svg.Raw("<text class=\"sub\" x=\"8\" y=\"" + Number(y + 34) + "\">" + HtmlBytes(program, report.codePage) +
            " &#183; " + VerdictName(item.verdict) + "</text>\n");

    Windows(svg, report, item, y);
    // An item with its own process gets that bar and the follow-up. One marked not started that
    // has a begin time gets the X at that time instead.
    if (item.process >= 0) {
        const TracedProcess& own = trace.processes[item.process];
        svg.Bar(own.start, EndOr(own.end, report.end), y + 9, 14, "own",
                ProcessHover(report, item.process, "item " + std::to_string(item.number) + "'s own process") +
                    "\n" + HtmlBytes(item.path, report.codePage),
                !own.end);
        FollowUpBars(svg, report, item, y);
    } else if (item.started == false && item.begin) {
        svg.Marker(*item.begin, y + 16, "item " + std::to_string(item.number) +
                                            " did not start: no process for\n" + HtmlBytes(item.path, report.codePage));
    }
    // Drawn only with a begin and a positive length. The bar's length is pauseSeconds, while its
    // hover states item.time.
    if (item.pauseBegin && item.pauseSeconds && *item.pauseSeconds > 0)
        svg.Bar(*item.pauseBegin, *item.pauseBegin + *item.pauseSeconds, y + 9, 14, "pause",
                "pause of " + std::to_string(item.time) + " s, from " + FormatSeconds(*item.pauseBegin));
    // nextStart is the begin of the first later item that started. Items that did not start are
    // passed over: if items 3 and 4 did not start, item 2 is compared with item 5.
    Time nextStart;
    for (size_t j = index + 1; j < report.items.size() && !nextStart; ++j)
        if (report.items[j].started == true) nextStart = report.items[j].begin;
    OtherProcesses(svg, report, item, nextStart, y);
}

void Axis(Svg& svg, const Scale& scale, double top, double bottom) {
    const double step = TickStep(scale.to - scale.from);
    // Ticks start at the first multiple of step at or after from. The 1e-9 keeps a tick that falls
    // exactly on `to` despite floating-point sums, such as 0.1 added ten times.
    for (double t = std::ceil(scale.from / step) * step; t <= scale.to + 1e-9; t += step) {
        const std::string x = Number(scale.X(t));
        svg.Raw("<line class=\"grid\" x1=\"" + x + "\" y1=\"" + Number(top) + "\" x2=\"" + x +
                "\" y2=\"" + Number(bottom) + "\"/>\n<text class=\"tick\" x=\"" + x + "\" y=\"" +
                Number(top - 8) + "\">" + TickLabel(t, step) + "</text>\n");
    }
}

void Legend(Svg& svg, double y) {
    const struct {
        const char* kind;
        const char* text;
        double height;
    } keys[] = {{"own", "item's own process", 12}, {"search", "search for the installer window", 12},
                {"vain", "vain search (a minute lost)", 12}, {"installer", "installer followed", 12},
                {"pause", "pause (Time)", 12}, {"import", "registry import", 12},
                {"child", "other process of the item", 6}, {"overlap", "still running at the next item's start", 6},
                {"window", "window shown", 3}};
    double x = 8, row = y;
    for (const auto& key : keys) {
        const double width = 30 + 7.2 * std::char_traits<char>::length(key.text) + 24;
        if (x + width > LabelWidth + PlotWidth + Right) {
            x = 8;
            row += 22;
        }
        svg.Raw("<rect class=\"" + std::string(key.kind) + "\" x=\"" + Number(x) + "\" y=\"" +
                Number(row + 8 - key.height / 2) + "\" width=\"22\" height=\"" + Number(key.height) +
                "\"/><text class=\"key\" x=\"" + Number(x + 28) + "\" y=\"" + Number(row + 12) + "\">" +
                key.text + "</text>\n");
        x += width;
    }
    // The "start failed" key draws Marker's X after the last key, on the same line.
    svg.Raw("<path class=\"failed\" d=\"M" + Number(x + 6) + " " + Number(row + 3) + "l10 10m0 -10l-10 10\"/><text class=\"key\" x=\"" +
            Number(x + 24) + "\" y=\"" + Number(row + 12) + "\">start failed</text>\n");
}

}  // namespace

std::string TimelineSvg(const RunReport& report) {
    const Trace& trace = *report.trace;
    Scale scale;
    scale.from = 0;
    // The axis starts at 0 and covers at least 1 s, so Scale::X never divides by zero. It is
    // stretched to take in any pause that ends after report.end.
    scale.to = std::max(report.end, 1.0);
    for (const ItemReport& item : report.items)
        if (item.pauseBegin && item.pauseSeconds)
            scale.to = std::max(scale.to, *item.pauseBegin + *item.pauseSeconds);
    // One row per item, plus installseq and the two imports.
    const int rows = int(report.items.size()) + 3;
    const double plotBottom = AxisHeight + rows * RowHeight;
    // Below the plot: 14 px for the "trace ends" label, then the legend.
    const double height = plotBottom + 14 + LegendHeight;
    const double width = LabelWidth + PlotWidth + Right;

    Svg svg(scale);
    // The hatch pattern is defined for the page's styles; nothing in this file refers to it.
    svg.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" +
            Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
            "\" role=\"img\" aria-label=\"timeline of the run\">\n"
            "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
            "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#e53935\"/>"
            "<rect width=\"3\" height=\"6\" fill=\"#ffcdd2\"/></pattern></defs>\n");
    // Every second row, from the second one on, gets a stripe behind it.
    for (int r = 0; r < rows; ++r)
        if (r % 2 == 1)
            svg.Raw("<rect class=\"stripe\" x=\"0\" y=\"" + Number(AxisHeight + r * RowHeight) + "\" width=\"" +
                    Number(width) + "\" height=\"" + Number(RowHeight) + "\"/>\n");
    Axis(svg, scale, AxisHeight, plotBottom);

    double y = AxisHeight;
    svg.Raw("<text class=\"label\" x=\"8\" y=\"" + Number(y + 20) + "\">installseq</text>\n");
    // installseq gets a thinner bar (8 px at y+12), only once its start was seen. Without a seen
    // end it runs to the end of the report and is marked running.
    if (trace.sequencerStarted)
        svg.Bar(trace.sequencerStart, trace.sequencerEnded ? trace.sequencerEnd : report.end, y + 12, 8,
                "sequencer",
                "installseq, pid " + std::to_string(trace.sequencerPid) + "\n" +
                    Span(trace.sequencerStart, trace.sequencerEnded ? Time(trace.sequencerEnd) : Time()) +
                    (trace.sequencerExitCode ? "\nexit code " + FormatExitCode(*trace.sequencerExitCode) : ""),
                !trace.sequencerEnded);
    y += RowHeight;
    ImportRow(svg, report, 0, y, "sys_hide.reg import");
    y += RowHeight;
    // The item rows come between the two imports. y advances once per row, so the arunonce import
    // lands on the last row.
    for (size_t i = 0; i < report.items.size(); ++i, y += RowHeight) ItemRow(svg, report, i, y);
    ImportRow(svg, report, 1, y, "arunonce.reg import");

    // Where the trace stops, a vertical line spans the whole plot. Its hover says what was under
    // way, and its label sits below the plot.
    if (report.cut) {
        const std::string x = Number(scale.X(report.cut->at));
        svg.Raw("<line class=\"cut\" x1=\"" + x + "\" y1=\"" + Number(AxisHeight - 4) + "\" x2=\"" + x +
                "\" y2=\"" + Number(plotBottom) + "\"><title>the trace ends here: " +
                HtmlBytes(report.cut->doing, report.codePage) + "</title></line>\n<text class=\"cutlabel\" x=\"" +
                Number(scale.X(report.cut->at) - 4) + "\" y=\"" + Number(plotBottom + 12) + "\">trace ends</text>\n");
    }
    Legend(svg, plotBottom + 18);
    svg.Raw("</svg>\n");
    return svg.Text();
}
