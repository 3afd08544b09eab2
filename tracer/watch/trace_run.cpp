#include "tracer/watch/trace_run.h"

#include <climits>

#include "companion/json_text.h"
#include "tracer/trace_events.h"
#include "tracer/watch/console_stop.h"
#include "tracer/watch/dialog_watch.h"
#include "tracer/watch/process_snapshot.h"
#include "tracer/watch/run_inputs.h"
#include "tracer/watch/run_job.h"
#include "tracer/watch/run_processes.h"
#include "tracer/watch/sequencer_start.h"
#include "tracer/watch/software_watch.h"
#include "tracer/watch/status_line.h"
#include "tracer/watch/system_text.h"
#include "tracer/watch/window_watch.h"

namespace {

// The windows are walked, and in snapshot mode the process list read, at most
// four times a second: a window that stays up 500 ms is always seen.
const LONGLONG PollUs = 250000;
// How often a start line waiting for its process's image asks again.
const DWORD ImageRetryMs = 5;

struct Outcome {
    bool complete;
    std::string reason;  // why not, when not complete
};

std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

// Handles one packet from the port. When a process of the run has ended, the
// installed programs are looked at too: an installer's changes are then seen
// with its end, not up to a poll later.
void HandlePacket(WatchState& state, DWORD bytes, ULONG_PTR key, LPOVERLAPPED overlapped) {
    const DWORD pid = DWORD(reinterpret_cast<ULONG_PTR>(overlapped));
    if (key == JobKey) HandleJobMessage(state, bytes, pid);
    else if (key == ProcessEndedKey) RecordProcessEnd(state, pid);
    // StopKey: the loop asks why.
    if (key == ProcessEndedKey || (key == JobKey && (bytes == JOB_OBJECT_MSG_EXIT_PROCESS ||
                                                     bytes == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS)))
        PollSoftwareWatch(state.software, state.trace);
}

// Waits up to timeoutMs for a packet and handles it; 0 handles every packet
// already waiting. False with the reason when the port fails.
bool HandlePackets(WatchState& state, DWORD timeoutMs, std::string& reason) {
    for (;;) {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED overlapped = nullptr;
        if (!GetQueuedCompletionStatus(state.port, &bytes, &key, &overlapped, timeoutMs) &&
            !overlapped) {
            const DWORD error = GetLastError();
            if (error == WAIT_TIMEOUT) return true;
            reason = "the completion port failed: " + SystemErrorText(error);
            return false;
        }
        HandlePacket(state, bytes, key, overlapped);
        if (timeoutMs != 0) return true;
    }
}

// One poll: the windows are listed, every process announced until then is
// made known (so that no window of the run is taken for a stranger's), the
// process list is read in snapshot mode, the windows compared, the dialogs
// read, the installed programs read again where they changed, the status shown.
bool Poll(WatchState& state, LONGLONG leftRunningDeadline, std::string& reason) {
    const std::vector<HWND> windows = ListTopLevelWindows();
    const LONGLONG walkUs = TraceNowUs(state.trace);
    if (!HandlePackets(state, 0, reason)) return false;
    // Ends that no message or end wait has told yet.
    RecordEndedProcesses(state);
    PollSnapshot snapshot{};
    if (state.snapshots) {
        if (const std::vector<SnapshotEntry>* list = SnapshotOfPoll(snapshot)) {
            AdoptNewDescendants(state, *list);
            RecordVanishedProcesses(state, *list);
        }
    }
    WalkWindows(state, windows, walkUs, snapshot);
    WatchDialogs(state, walkUs);
    PollSoftwareWatch(state.software, state.trace);
    WatchEnds(state);
    UpdateStatusLine(state, leftRunningDeadline);
    return true;
}

// Follows the run until the sequencer has ended and the processes of the run
// still running have ended or been waited for long enough.
Outcome WatchRun(WatchState& state) {
    LONGLONG nextPoll = 0;
    LONGLONG leftRunningDeadline = LLONG_MAX;
    std::string reason;
    for (;;) {
        const bool imagesPending = RetryPendingImages(state, false);
        if (state.trace.failed) return {false, state.trace.error};
        if (const char* stop = ConsoleStopReason()) return {false, stop};
        const LONGLONG now = TraceNowUs(state.trace);
        if (SequencerEnded(state)) {
            if (leftRunningDeadline == LLONG_MAX)
                leftRunningDeadline = now + LONGLONG(LeftRunningWaitSeconds) * 1000000;
            if (LiveProcessCount(state) == 0 || now >= leftRunningDeadline) {
                // A last walk: the windows of the processes that just ended are gone.
                if (!Poll(state, leftRunningDeadline, reason)) return {false, reason};
                return {true, ""};
            }
        }
        if (now >= nextPoll) {
            if (!Poll(state, leftRunningDeadline, reason)) return {false, reason};
            nextPoll = now + PollUs;
            continue;
        }
        const LONGLONG until = nextPoll < leftRunningDeadline ? nextPoll : leftRunningDeadline;
        DWORD timeoutMs = DWORD((until - now + 999) / 1000);
        if (imagesPending && timeoutMs > ImageRetryMs) timeoutMs = ImageRetryMs;
        if (!HandlePackets(state, timeoutMs, reason)) return {false, reason};
    }
}

// Writes the trace's end: the processes left running after a run traced to
// its end, then trace-end.
void EndTrace(WatchState& state, const Outcome& outcome) {
    RetryPendingImages(state, true);
    if (outcome.complete) RecordLeftRunning(state);
    nlohmann::json fields = {{"complete", outcome.complete}};
    if (!outcome.complete) fields["reason"] = JsonBytes(outcome.reason);
    WriteEvent(state.trace, trace_event::TraceEnd, fields);
}

// Nothing was started: the trace file goes too, and the reason is returned.
TraceRunResult Abandon(WatchState& state, const std::string& traceFile, const std::string& reason) {
    if (state.port) CloseHandle(state.port);
    if (state.job) CloseHandle(state.job);
    CloseTraceFile(state.trace);
    DeleteFileA(traceFile.c_str());
    return TraceRunResult{2, reason};
}

// From the start of the sequencer to the end of the trace.
TraceRunResult FollowSequencer(WatchState& state, const PROCESS_INFORMATION& started,
                               const std::string& sequencer, const std::string& watchReason) {
    WriteEvent(state.trace, trace_event::Watch,
               state.snapshots ? nlohmann::json{{"mode", "snapshots"}, {"reason", JsonBytes(watchReason)}}
                               : nlohmann::json{{"mode", "job"}});
    // The installed programs before anything runs.
    StartSoftwareWatch(state.software, state.trace);
    WriteEvent(state.trace, trace_event::SequencerStart,
               {{"pid", started.dwProcessId}, {"command_line", JsonBytes(SequencerCommandLine(sequencer))}});
    AddSequencer(state, started);
    WatchConsoleSignals(state.port);
    OpenStatusLine(state.status);
    // A first walk while the sequencer waits: the windows already up are
    // recorded, and the first use of the window functions (slow under Wine)
    // is over before the run begins.
    std::string unused;  // a port that fails fails again in the loop, which says so
    Poll(state, LLONG_MAX, unused);
    Outcome outcome{true, ""};
    // The sequencer runs from here whatever becomes of the trace.
    if (ResumeThread(started.hThread) == DWORD(-1))
        outcome = {false, "the sequencer cannot be resumed: " + SystemErrorText(GetLastError())};
    CloseHandle(started.hThread);
    if (outcome.complete) outcome = WatchRun(state);
    EndTrace(state, outcome);
    StopSoftwareWatch(state.software);
    CloseStatusLine(state.status);
    StopPostingConsoleSignals();
    ReleaseRunProcesses(state);
    if (outcome.complete && state.trace.failed) outcome = {false, state.trace.error};
    return outcome.complete ? TraceRunResult{0, ""} : TraceRunResult{3, outcome.reason};
}

}  // namespace

TraceRunResult TraceRun(const TraceRunOptions& options) {
    WatchState state{};
    state.trace.handle = INVALID_HANDLE_VALUE;
    const std::string sequencer = FullPath(options.sequencer);
    std::string error;
    if (!CreateTraceFile(state.trace, options.traceFile, error))
        return TraceRunResult{2, error + "; nothing was started"};
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    const LONGLONG clockUs = CounterToUs(state.trace.startCount, state.trace.frequency);
    SetRunIdentity(state.trace, RunIdentity(utc));
    if (!WriteEvent(state.trace, trace_event::TraceStart, TraceStartFields(sequencer, clockUs, utc), 0))
        return Abandon(state, options.traceFile, state.trace.error + "; nothing was started");
    state.port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (!state.port)
        return Abandon(state, options.traceFile,
                       "cannot create a completion port: " + SystemErrorText(GetLastError()) +
                           "; nothing was started");
    SetEndPort(state.port);

    std::string watchReason = "asked for with --snapshots";
    if (!options.snapshots) CreateRunJob(state.port, state.job, watchReason);
    PROCESS_INFORMATION started;
    if (!StartSequencerSuspended(sequencer, started, error)) return Abandon(state, options.traceFile, error);
    if (state.job && !AssignProcessToJobObject(state.job, started.hProcess)) {
        watchReason = "the sequencer cannot be put in a job object (" +
                      SystemErrorText(GetLastError()) +
                      "); installtrace may itself run in a job, on a Windows without nested jobs";
        CloseHandle(state.job);
        state.job = nullptr;
    }
    state.snapshots = state.job == nullptr;

    const TraceRunResult result = FollowSequencer(state, started, sequencer, watchReason);
    // Closing the job ends nothing: it has no kill-on-close limit.
    if (state.job) CloseHandle(state.job);
    CloseHandle(state.port);
    CloseTraceFile(state.trace);
    return result;
}
