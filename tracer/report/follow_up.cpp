#include "tracer/report/follow_up.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "companion/ascii_case.h"
#include "tracer/report/report_format.h"

namespace {

// A window event is written at the walk that saw it, at most a quarter of a
// second after the change: a window seen first at t may have been up since
// t - 0.25.
const double WalkSlack = 0.25;
// The wait on an installer ends as its process ends; the next step of the run
// comes within this of the end the trace shows.
const double EndSlack = 1.0;
// 120 searches 500 ms apart take at least a minute; a follow-up that ended
// sooner found a window.
const double ShortestVainSearch = SearchCount * SearchIntervalSeconds - 0.5;

struct Span {
    int window;
    const TitleSpan* title;
};

bool UpAt(const TitleSpan& span, double t) {
    return span.from <= t + WalkSlack && (!span.to || *span.to > t);
}

double SearchTime(const FollowUpInput& input, int k) {
    return input.itemEnd + SearchIntervalSeconds * k;
}

// How far the end of the window's owner is from the follow-up's end the run
// shows; the smaller, the likelier this window was the one waited for.
double EndDistance(const Trace& trace, const TracedWindow& window, const FollowUpInput& input) {
    if (!input.observedEnd || window.process < 0 || !trace.processes[window.process].end)
        return 1e9;
    return std::fabs(*trace.processes[window.process].end - *input.observedEnd);
}

// The first search that had a matching window up: its number (1..120) and the
// window; 0 when none did within the trace. searches: how many the trace covers.
int FirstMatch(const Trace& trace, const FollowUpInput& input, Span& found, int& searches) {
    const double covered = std::floor((input.traceEnd - input.itemEnd) / SearchIntervalSeconds);
    searches = covered < 0 ? 0 : covered > SearchCount ? int(SearchCount) : int(covered);
    int first = 0;
    for (size_t w = 0; w < trace.windows.size(); ++w) {
        const TracedWindow& window = trace.windows[w];
        if (window.className != InstallerWindowClass) continue;
        for (const TitleSpan& title : window.titles) {
            if (!TitleMatches(title.title, input.title)) continue;
            // The first search at or after the window came up (allowing for the walk).
            const double k = std::max(
                1.0, std::ceil((title.from - WalkSlack - input.itemEnd) / SearchIntervalSeconds -
                               1e-9));
            if (k > searches) continue;
            if (!UpAt(title, SearchTime(input, int(k)))) continue;
            const Span span{int(w), &title};
            // Several at once: the one whose process ended when the run went on,
            // else the newest, which Windows puts on top.
            const bool better =
                first == 0 || int(k) < first ||
                (int(k) == first &&
                 (EndDistance(trace, window, input) <
                      EndDistance(trace, trace.windows[found.window], input) ||
                  (EndDistance(trace, window, input) ==
                       EndDistance(trace, trace.windows[found.window], input) &&
                   title.from >= found.title->from)));
            if (better) {
                first = int(k);
                found = span;
            }
        }
    }
    if (first) searches = first;
    return first;
}

std::string CandidateReason(const TitleSpan& span, const FollowUpInput& input,
                            double lastSearch) {
    const std::string folded = FoldTitle(span.title);
    if (folded.find(input.title) != std::string::npos) {
        const double firstSearch = SearchTime(input, 1);
        if (span.to && *span.to <= firstSearch)
            return "gone at " + FormatSeconds(*span.to) + ", before the first search at " +
                   FormatSeconds(firstSearch);
        if (span.from > lastSearch)
            return "came up at " + FormatSeconds(span.from) + ", after the last search at " +
                   FormatSeconds(lastSearch);
        return "up only from " + FormatSeconds(span.from) + " to " +
               (span.to ? FormatSeconds(*span.to) : std::string("the end")) +
               ", gone before the next search";
    }
    if (HasUpperAscii(input.title) && folded.find(FoldTitle(input.title)) != std::string::npos)
        return "Title \"" + input.title +
               "\" has an upper-case letter: only the window title is folded to lower case, "
               "so it never matches (write it \"" + FoldTitle(input.title) + "\")";
    std::string reason = "\"" + input.title + "\" is not in the title folded to lower case, \"" +
                         folded + "\"";
    if (HasUpperAscii(input.title)) reason += " (and a Title with an upper-case letter never matches)";
    return reason;
}

// Every InstallShield_Win window up while the search went on, once per title it
// had then, with why the search did not take it.
std::vector<Candidate> Candidates(const Trace& trace, const FollowUpInput& input,
                                  double searchSeconds) {
    const double lastSearch = input.itemEnd + searchSeconds;
    std::vector<Candidate> candidates;
    std::set<std::pair<int, std::string>> listed;
    for (size_t w = 0; w < trace.windows.size(); ++w) {
        const TracedWindow& window = trace.windows[w];
        if (window.className != InstallerWindowClass) continue;
        // A window of a process that started after the last search was not up for it.
        if (window.process >= 0 && trace.processes[window.process].start > lastSearch) continue;
        for (const TitleSpan& span : window.titles) {
            if (span.from > lastSearch + WalkSlack ||
                (span.to && *span.to <= input.itemEnd))
                continue;
            if (!listed.insert({int(w), span.title}).second) continue;
            candidates.push_back(
                Candidate{int(w), span.title, CandidateReason(span, input, lastSearch)});
        }
    }
    return candidates;
}

void Found(const Trace& trace, const Span& span, double at, FollowUp& out) {
    const TracedWindow& window = trace.windows[span.window];
    out.window = span.window;
    out.windowTitle = span.title->title;
    out.found = at;
    out.installerPid = window.pid;
    out.installer = window.process;
}

void GaveUp(const Trace& trace, const FollowUpInput& input, double seconds, FollowUp& out) {
    out = FollowUp();
    out.outcome = Outcome::GaveUp;
    out.searchSeconds = seconds;
    out.searches = SearchCount;
    out.end = input.itemEnd + seconds;
    out.candidates = Candidates(trace, input, seconds);
}

}  // namespace

std::string FoldTitle(const std::string& title) { return LowerAscii(title); }

bool TitleMatches(const std::string& windowTitle, const std::string& fragment) {
    return FoldTitle(windowTitle).find(fragment) != std::string::npos;
}

// The outcome from the windows, checked against when the run went on where the
// trace shows that: a wait that ended before the installer did means its
// process could not be opened; a full minute means nothing was found, whatever
// the windows suggest.
FollowUp ReenactFollowUp(const Trace& trace, const FollowUpInput& input) {
    FollowUp out;
    Span span{-1, nullptr};
    const int k = FirstMatch(trace, input, span, out.searches);
    const Time observed = input.observedEnd;
    const double observedSeconds = observed ? *observed - input.itemEnd : 0;

    if (k == 0) {
        if (observed && observedSeconds < ShortestVainSearch) {
            // The search ended early, so it found a window the watching missed
            // (one up for less than a walk).
            out.outcome = Outcome::Followed;
            out.searchSeconds = observedSeconds;
            out.end = observed;
        } else if (observed) {
            GaveUp(trace, input, observedSeconds, out);
        } else if (out.searches == SearchCount) {
            GaveUp(trace, input, SearchCount * SearchIntervalSeconds, out);
        } else {
            out.outcome = Outcome::Unknown;  // still searching when the trace ends
        }
        return out;
    }

    const double at = SearchTime(input, k);
    Found(trace, span, at, out);
    out.searchSeconds = SearchIntervalSeconds * k;
    const TracedWindow& window = trace.windows[span.window];
    if (!window.pid || *window.pid == 0) {
        out.outcome = Outcome::NotFoundOwner;
        out.end = at;
        return out;
    }
    const Time installerEnd = window.process >= 0 ? trace.processes[window.process].end : Time();
    if (observed && window.process >= 0 && (!installerEnd || *observed < *installerEnd - EndSlack)) {
        // The run went on while the window's process still ran.
        if (observedSeconds >= ShortestVainSearch) {
            GaveUp(trace, input, observedSeconds, out);
        } else {
            out.outcome = Outcome::NotFoundOwner;
            out.end = at;
        }
        return out;
    }
    out.outcome = Outcome::Followed;
    out.end = installerEnd ? installerEnd : observed;
    return out;
}
