// An item's installer follow-up as installseq made it, told from the trace:
// after the item's process ended, installseq searched every 500 ms (or
// further apart, when a search is slow), up to 120 times, for a window of
// class "InstallShield_Win" whose title folded to lower case (A-Z only)
// contains the item's Title, byte for byte, and waited for that window's
// process. Where the trace shows when the run went on (its next step), the
// outcome is read from that against the windows' processes; where it does not,
// the searches are re-enacted on the windows seen.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tracer/report/run_report.h"
#include "tracking/installer_window.h"

enum : int { SearchCount = int(FollowUpMaxPolls) };
const double SearchIntervalSeconds = FollowUpPollMs / 1000.0;

// The window title as the search compares it: A-Z folded, other bytes as they are.
std::string FoldTitle(const std::string& title);
bool TitleMatches(const std::string& windowTitle, const std::string& fragment);

// The trace's windows of class InstallShield_Win, and for each Title the
// titles they had that hold it (in the order they began), made once, so that
// each follow-up looks only at what could match it.
class InstallerWindows {
public:
    explicit InstallerWindows(const Trace& trace);

    struct Match {
        int window;             // in Trace::windows
        const TitleSpan* span;  // the title it had then
    };
    // The titles that hold one Title, in the order they began, and which of
    // them were still up at a time, found without looking at each one (a long
    // trace can hold a great many titles: a progress shown in a title).
    class Matches {
    public:
        explicit Matches(std::vector<Match> matches);
        size_t Size() const { return matches_.size(); }
        const Match& operator[](size_t i) const { return matches_[i]; }
        // The first match from index i on that was still up after t (its
        // title not yet changed or gone at t); Size() when there is none.
        size_t NextUpAfter(size_t i, double t) const;

    private:
        size_t Find(size_t node, size_t low, size_t high, size_t from, double t) const;
        std::vector<Match> matches_;
        size_t leaves_ = 1;
        std::vector<double> latestEnd_;  // a tree of the latest end below each node
    };

    const Matches& Matching(const std::string& title);
    const std::vector<int>& All() const { return all_; }

private:
    const Trace& trace_;
    std::vector<int> all_;
    std::map<std::string, Matches> byTitle_;
};

struct FollowUpInput {
    double itemEnd = 0;     // the item's own process ended
    std::string title;      // the item's Title
    // When the follow-up ended, as the run's next step shows (the next item's
    // start less the pauses between); missing when the trace does not show it.
    Time observedEnd;
    // The last time the run can be seen going on: the sequencer's end when it
    // ended (sequencerEnded), else the end of the trace.
    double runEnd = 0;
    bool sequencerEnded = false;
    bool explain = false;   // list the candidates of a vain search (for the reports)
};

FollowUp ReenactFollowUp(const Trace& trace, InstallerWindows& windows, const FollowUpInput& input);
