// An item's installer follow-up as installseq made it, re-enacted on the
// windows the trace saw: after the item's process ended, a search every 500 ms,
// up to 120 times, for a window of class "InstallShield_Win" whose title folded
// to lower case (A-Z only) contains the item's Title, byte for byte; then a
// wait for that window's process.
#pragma once

#include <string>

#include "tracer/report/run_report.h"

enum : int { SearchCount = 120 };
const double SearchIntervalSeconds = 0.5;
const char InstallerWindowClass[] = "InstallShield_Win";

// The window title as the search compares it: A-Z folded, other bytes as they are.
std::string FoldTitle(const std::string& title);
bool TitleMatches(const std::string& windowTitle, const std::string& fragment);

struct FollowUpInput {
    double itemEnd = 0;     // the item's own process ended
    std::string title;      // the item's Title
    // When the follow-up ended, as the run's next step shows (the next item's
    // start less the pauses between); missing when the trace does not show it.
    Time observedEnd;
    double traceEnd = 0;    // the last time the trace shows
};

FollowUp ReenactFollowUp(const Trace& trace, const FollowUpInput& input);
