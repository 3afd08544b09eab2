// The process list (Toolhelp snapshots): the fallback that follows the run when
// no job can be used, and the parent chains of windows whose owners the job
// did not announce.
#pragma once

#include <windows.h>

#include <vector>

#include "tracer/watch/watch_state.h"

struct SnapshotEntry {
    DWORD pid;
    DWORD parent;
};

// Every process running now; false when the list cannot be read.
bool TakeProcessSnapshot(std::vector<SnapshotEntry>& snapshot);

// At most one snapshot per poll, taken when first needed.
struct PollSnapshot {
    bool taken;
    bool ok;
    std::vector<SnapshotEntry> entries;
};
const std::vector<SnapshotEntry>* SnapshotOfPoll(PollSnapshot& poll);

// Snapshot mode: records every listed process whose parent is a process of the
// run, as it is found.
void AdoptNewDescendants(WatchState& state, const std::vector<SnapshotEntry>& snapshot);

// Follows the parents of pid up the process list; when they lead into the run,
// records pid and the processes between as processes of the run (breakaway in
// job mode) and returns true.
bool AdoptIfOfRun(WatchState& state, DWORD pid, const std::vector<SnapshotEntry>& snapshot);
