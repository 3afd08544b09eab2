// The processes of the run: learning of one (its image, its parent, a handle
// to follow its end), recording its end, and what is still running.
#pragma once

#include "tracer/watch/watch_state.h"

// The process of pid, opened with the access installtrace needs; null when it
// cannot be opened.
HANDLE OpenRunCandidate(DWORD pid);
// When the process was created; zero when that cannot be told.
FILETIME CreationTime(HANDLE process);

// Records a process of the run other than the sequencer and writes its
// process-start line. handle (from OpenRunCandidate) may be null; it is kept.
// parent 0 asks Windows for the parent.
void AddRunProcess(WatchState& state, DWORD pid, HANDLE handle, DWORD parent, bool inJob,
                   bool breakaway);
// Records the sequencer (its sequencer-start line is written by the caller).
void AddSequencer(WatchState& state, const PROCESS_INFORMATION& process);

// The latest process of the run with this pid, or null.
RunProcess* FindRunProcess(WatchState& state, DWORD pid);
// True for a process of the run that has not ended.
bool IsLiveRunProcess(WatchState& state, DWORD pid);

// The parent of the process, from the process itself, else from the process
// list; 0 when neither tells.
DWORD ParentOf(HANDLE handle, DWORD pid);

// Sets up an end wait, which posts to the port, for each running process of
// the run outside the job (the job announces the ends of its own).
void WatchEnds(WatchState& state);
// An end wait of pid posted to the port: writes its end.
void RecordProcessEnd(WatchState& state, DWORD pid);
// Writes the end of every process of the run that has ended, in
// the order they became known; with outsideJobOnly, only of those the job does
// not announce. exceptPid is left out: a process that has just started a child
// was running then, whatever it does now.
void RecordEndedProcesses(WatchState& state, bool outsideJobOnly = false, DWORD exceptPid = 0);
// The job says pid ended: its end is written now, with the exit code when its
// handle tells it.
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
