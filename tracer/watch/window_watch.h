// Watching the top-level windows: every window of class InstallShield_Win
// (hidden ones too, as installseq searches them) and every visible top-level
// window of a process of the run; each turning up, changing its title and
// going is written to the trace.
#pragma once

#include "tracer/watch/process_snapshot.h"
#include "tracer/watch/watch_state.h"

// The top-level windows now, from the top of the Z order.
std::vector<HWND> ListTopLevelWindows();

// One walk over the windows listed at walkUs. Owners that are not known
// processes of the run are looked up once in the poll's snapshot: an installer
// that left the job becomes known this way.
void WalkWindows(WatchState& state, const std::vector<HWND>& windows, LONGLONG walkUs,
                 PollSnapshot& snapshot);

// A window's handle as the trace writes it: "0x" and hexadecimal digits.
std::string HandleText(HWND window);

// A window of class InstallShield_Win, the one installseq searches for.
bool IsInstallerWindow(const SeenWindow& window);

// The title of a watched window of pid (an installer window first), or null.
const std::string* WatchedTitleOf(const WatchState& state, DWORD pid);
