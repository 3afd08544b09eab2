// The processes of the run: learning of one (its image, its parent, a handle
// to follow its end), recording its end, and what is still running.
#pragma once

#include "tracer/watch/watch_state.h"

// The process of pid, opened with the access installtrace needs; null when it
// cannot be opened. created receives its creation time (zero when unknown).
HANDLE OpenRunCandidate(DWORD pid, FILETIME& created);

// Records a process of the run other than the sequencer and writes its
// process-start line. handle (from OpenRunCandidate) may be null; it is kept.
// parent 0 asks Windows for the parent.
void AddRunProcess(WatchState& state, DWORD pid, HANDLE handle, const FILETIME& created,
                   DWORD parent, bool inJob, bool breakaway);
// Records the sequencer (its sequencer-start line is written by the caller).
void AddSequencer(WatchState& state, const PROCESS_INFORMATION& process);

// The latest process of the run with this pid, or null.
RunProcess* FindRunProcess(WatchState& state, DWORD pid);
// True for a process of the run that has not ended.
bool IsLiveRunProcess(WatchState& state, DWORD pid);

// Writes the end of every process of the run whose handle is signalled. Called
// before each other event, so that an end always comes before what followed it.
void RecordEndedProcesses(WatchState& state);
// The job says pid ended: for a process that could not be opened, the end is
// written now (with no exit code); the others end by their handles.
void RecordJobExit(WatchState& state, DWORD pid);
// The job has no process left: every process announced by it has ended.
void RecordJobEmpty(WatchState& state);
// Snapshot mode: processes with no handle that are no longer listed have ended.
struct SnapshotEntry;
void RecordVanishedProcesses(WatchState& state, const std::vector<SnapshotEntry>& snapshot);

// Tries again to read the image of each process whose start line waits for it.
// True while some still wait.
bool RetryPendingImages(WatchState& state, bool giveUp);

bool SequencerEnded(const WatchState& state);
int LiveProcessCount(const WatchState& state);
// One left-running line for each process of the run still running.
void RecordLeftRunning(WatchState& state);
// Stops the end waits and closes every handle; never ends a process.
void ReleaseRunProcesses(WatchState& state);

// The port that the end waits post to; set before the first process is added.
void SetEndPort(HANDLE port);
