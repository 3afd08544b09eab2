#include "tracer/report/follow_up.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "companion/ascii_case.h"
#include "tracer/report/report_format.h"

namespace {

// A window event is written at the walk that saw it, at most a quarter of a
// second after the change: a window seen first at t may have been up since
// t - 0.25.
const double WalkSlack = 0.25;
// The wait on an installer ends as its process ends, and the run's next step
// (after the pause) comes right after: the next step less the pauses lies
// within this of the process's end as the trace shows it (the end is seen a
// little late; a loaded machine starts the next step a little late).
const double EndBefore = 1.0;
const double EndAfter = 2.0;
// 120 searches at least 500 ms apart take a minute or more; a follow-up that
// ended sooner found a window.
const double ShortestVainSearch = SearchCount * SearchIntervalSeconds - 0.5;

using Match = InstallerWindows::Match;

double SearchTime(const FollowUpInput& input, int k) {
    return input.itemEnd + SearchIntervalSeconds * k;
}

// The first search (on the 500 ms grid) that could see a title that began at from.
int FirstSearchFor(const FollowUpInput& input, double from) {
    return int(std::max(1.0, std::ceil((from - WalkSlack - input.itemEnd) / SearchIntervalSeconds - 1e-9)));
}

bool UpAt(const TitleSpan& span, double t) {
    return span.from <= t + WalkSlack && (!span.to || *span.to > t);
}

// installseq takes the first window from the top of the Z order, and a newer
// window is normally above an older one: the one created later (its title
// may have changed since, which does not move it).
bool Newer(const Trace& trace, int a, int b) {
    const double shownA = trace.windows[a].shown, shownB = trace.windows[b].shown;
    return shownA != shownB ? shownA > shownB : a > b;
}

bool HasOwner(const TracedWindow& window) { return window.pid && *window.pid != 0; }

std::string CandidateReason(const TitleSpan& span, const FollowUpInput& input, double lastSearch) {
    const std::string folded = FoldTitle(span.title);
    if (folded.find(input.title) != std::string::npos) {
        const double firstSearch = SearchTime(input, 1);
        if (span.to && *span.to <= firstSearch)
            return "gone at " + FormatSeconds(*span.to) + ", before the first search at " +
                   FormatSeconds(firstSearch);
        if (span.from > lastSearch)
            return "came up at " + FormatSeconds(span.from) + ", after the last search at " +
                   FormatSeconds(lastSearch);
        const std::string up = FormatSeconds(span.from) + " to " +
                               (span.to ? FormatSeconds(*span.to) : std::string("the end"));
        if (span.to && *span.to - span.from < SearchIntervalSeconds)
            return "up only from " + up + ", gone before the next search";
        return "up from " + up + " while the searches went on, yet the run went on only at " +
               FormatSeconds(lastSearch) +
               ": the searches missed it (a search of many windows is slow, as on a loaded machine, "
               "and the searches then come further apart than 500 ms)";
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
void Candidates(const Trace& trace, const InstallerWindows& windows, const FollowUpInput& input,
                double searchSeconds, FollowUp& out) {
    const double lastSearch = input.itemEnd + searchSeconds;
    std::vector<Candidate>& candidates = out.candidates;
    std::set<std::pair<int, std::string>> listed;
    for (int w : windows.All()) {
        const TracedWindow& window = trace.windows[w];
        // A window of a process that started after the last search was not up for it.
        if (window.process >= 0 && trace.processes[window.process].start > lastSearch) continue;
        for (const TitleSpan& span : window.titles) {
            if (span.from > lastSearch + WalkSlack || (span.to && *span.to <= input.itemEnd)) continue;
            if (!listed.insert({w, span.title}).second) continue;
            if (candidates.size() < size_t(MostCandidates))
                candidates.push_back(Candidate{w, span.title, CandidateReason(span, input, lastSearch)});
            else
                ++out.moreCandidates;
        }
    }
}

void Found(const Trace& trace, const Match& match, double at, FollowUp& out) {
    const TracedWindow& window = trace.windows[match.window];
    out.window = match.window;
    out.windowTitle = match.span->title;
    out.found = at;
    out.installerPid = window.pid;
    out.installer = window.process;
}

void GaveUp(const Trace& trace, const InstallerWindows& windows, const FollowUpInput& input,
            double seconds, FollowUp& out) {
    out.outcome = Outcome::GaveUp;
    out.searchSeconds = seconds;
    out.searches = SearchCount;
    out.end = input.itemEnd + seconds;
    if (input.explain) Candidates(trace, windows, input, seconds, out);
}

// The trace shows when the run went on (observed): a window whose process
// ended then was the one waited for; a minute or more with none means the
// searches found nothing; less means the search found a window, and either
// could not wait for its process or found one the watching missed.
FollowUp FromTheRun(const Trace& trace, InstallerWindows& windows, const FollowUpInput& input) {
    FollowUp out;
    const double observed = *input.observedEnd;
    const double seconds = observed - input.itemEnd;
    const double firstSearch = SearchTime(input, 1);
    const InstallerWindows::Matches& matches = windows.Matching(input.title);

    const Match* waited = nullptr;
    int waitedSearch = 0;
    for (size_t i = matches.NextUpAfter(0, firstSearch); i < matches.Size();
         i = matches.NextUpAfter(i + 1, firstSearch)) {
        const Match& match = matches[i];
        if (match.span->from > observed + WalkSlack) break;
        const TracedWindow& window = trace.windows[match.window];
        if (!HasOwner(window) || window.process < 0) continue;
        const Time end = trace.processes[window.process].end;
        if (!end || observed < *end - EndBefore || observed > *end + EndAfter) continue;
        const int k = FirstSearchFor(input, match.span->from);
        if (!waited || k < waitedSearch ||
            (k == waitedSearch && Newer(trace, match.window, waited->window))) {
            waited = &match;
            waitedSearch = k;
        }
    }
    if (waited) {
        const double at = std::min(SearchTime(input, waitedSearch), observed);
        Found(trace, *waited, at, out);
        out.outcome = Outcome::Followed;
        out.searchSeconds = at - input.itemEnd;
        out.end = std::min(*trace.processes[out.installer].end, observed);
        return out;
    }
    if (seconds >= ShortestVainSearch) {
        GaveUp(trace, windows, input, seconds, out);
        return out;
    }
    // The search ended early, so it found a window: the matching one up as
    // the run went on (the newest), if the watching saw one.
    const double lastSeen = std::max(firstSearch, observed - SearchIntervalSeconds - WalkSlack);
    const Match* up = nullptr;
    for (size_t i = matches.NextUpAfter(0, lastSeen); i < matches.Size(); i = matches.NextUpAfter(i + 1, lastSeen)) {
        const Match& match = matches[i];
        if (match.span->from > observed + WalkSlack) break;
        if (!up || Newer(trace, match.window, up->window) || match.window == up->window) up = &match;
    }
    out.outcome = Outcome::Followed;
    out.searchSeconds = seconds;
    out.end = observed;
    if (!up) return out;  // a window up too briefly for the watching to see
    const TracedWindow& window = trace.windows[up->window];
    // When its process ended: never, as far as the trace shows, when it did not.
    const double installerEnd = window.process >= 0 && trace.processes[window.process].end
                                    ? *trace.processes[window.process].end
                                    : 1e300;
    if (window.process >= 0 && installerEnd < observed - EndBefore)
        return out;  // its process had ended: the search took another window, unseen
    Found(trace, *up, std::min(observed, SearchTime(input, FirstSearchFor(input, up->span->from))), out);
    out.searchSeconds = *out.found - input.itemEnd;
    // No owner, or a process that ran on after the run went on: nothing was
    // waited for (its process could not be opened). An owner that is not a
    // process of the run was waited for until the run went on.
    if (!HasOwner(window) || (window.process >= 0 && installerEnd > observed + EndAfter))
        out.outcome = Outcome::NotFoundOwner;
    return out;
}

// The trace does not show when the run went on: the searches re-enacted on
// the 500 ms grid, within the time the run can be seen (runEnd).
FollowUp FromTheWindows(const Trace& trace, InstallerWindows& windows, const FollowUpInput& input) {
    FollowUp out;
    out.fromWindowsAlone = true;
    if (input.runEnd < input.itemEnd) {
        out.interrupted = input.sequencerEnded;
        return out;
    }
    const double covered = std::floor((input.runEnd - input.itemEnd) / SearchIntervalSeconds);
    const int searches = covered > SearchCount ? int(SearchCount) : int(covered);
    const Match* found = nullptr;
    int foundSearch = 0;
    const InstallerWindows::Matches& matches = windows.Matching(input.title);
    const double firstSearch = SearchTime(input, 1);
    for (size_t i = matches.NextUpAfter(0, firstSearch); i < matches.Size();
         i = matches.NextUpAfter(i + 1, firstSearch)) {
        const Match& match = matches[i];
        const int k = FirstSearchFor(input, match.span->from);
        if (k > searches) break;  // sorted by from: the rest come later still
        if (!UpAt(*match.span, SearchTime(input, k))) continue;
        if (!found || k < foundSearch ||
            (k == foundSearch && Newer(trace, match.window, found->window))) {
            found = &match;
            foundSearch = k;
        }
    }
    if (!found) {
        if (searches == SearchCount) {
            GaveUp(trace, windows, input, SearchCount * SearchIntervalSeconds, out);
        } else {
            out.searches = searches;  // still searching when the run is last seen
            out.interrupted = input.sequencerEnded;
        }
        return out;
    }
    const double at = SearchTime(input, foundSearch);
    Found(trace, *found, at, out);
    out.searches = foundSearch;
    out.searchSeconds = SearchIntervalSeconds * foundSearch;
    const TracedWindow& window = trace.windows[found->window];
    if (!HasOwner(window)) {
        out.outcome = Outcome::NotFoundOwner;
        out.end = at;
        return out;
    }
    out.outcome = Outcome::Followed;
    const Time installerEnd = window.process >= 0 ? trace.processes[window.process].end : Time();
    if (installerEnd && *installerEnd <= input.runEnd)
        out.end = installerEnd;
    else
        out.interrupted = input.sequencerEnded && window.process >= 0;
    return out;
}

}  // namespace

std::string FoldTitle(const std::string& title) { return LowerAscii(title); }

bool TitleMatches(const std::string& windowTitle, const std::string& fragment) {
    return FoldTitle(windowTitle).find(fragment) != std::string::npos;
}

InstallerWindows::InstallerWindows(const Trace& trace) : trace_(trace) {
    for (size_t w = 0; w < trace.windows.size(); ++w)
        if (trace.windows[w].className == InstallerWindowClass) all_.push_back(int(w));
}

InstallerWindows::Matches::Matches(std::vector<Match> matches) : matches_(std::move(matches)) {
    std::stable_sort(matches_.begin(), matches_.end(),
                     [](const Match& a, const Match& b) { return a.span->from < b.span->from; });
    while (leaves_ < matches_.size()) leaves_ *= 2;
    latestEnd_.assign(2 * leaves_, -std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < matches_.size(); ++i) {
        const std::optional<double>& to = matches_[i].span->to;
        latestEnd_[leaves_ + i] = to ? *to : std::numeric_limits<double>::infinity();
    }
    for (size_t node = leaves_ - 1; node >= 1; --node)
        latestEnd_[node] = std::max(latestEnd_[2 * node], latestEnd_[2 * node + 1]);
}

size_t InstallerWindows::Matches::Find(size_t node, size_t low, size_t high, size_t from, double t) const {
    if (high <= from || latestEnd_[node] <= t) return matches_.size();
    if (high - low == 1) return low;
    const size_t middle = (low + high) / 2;
    const size_t left = Find(2 * node, low, middle, from, t);
    return left < matches_.size() ? left : Find(2 * node + 1, middle, high, from, t);
}

size_t InstallerWindows::Matches::NextUpAfter(size_t i, double t) const {
    if (i >= matches_.size()) return matches_.size();
    return std::min(Find(1, 0, leaves_, i, t), matches_.size());
}

const InstallerWindows::Matches& InstallerWindows::Matching(const std::string& title) {
    const auto cached = byTitle_.find(title);
    if (cached != byTitle_.end()) return cached->second;
    std::vector<Match> matches;
    for (int w : all_)
        for (const TitleSpan& span : trace_.windows[w].titles)
            if (TitleMatches(span.title, title)) matches.push_back(Match{w, &span});
    return byTitle_.emplace(title, Matches(std::move(matches))).first->second;
}

FollowUp ReenactFollowUp(const Trace& trace, InstallerWindows& windows, const FollowUpInput& input) {
    return input.observedEnd ? FromTheRun(trace, windows, input) : FromTheWindows(trace, windows, input);
}
