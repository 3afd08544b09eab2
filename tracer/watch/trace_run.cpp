#include "tracer/watch/trace_run.h"

#include <climits>

#include "companion/json_text.h"
#include "tracer/watch/console_stop.h"
#include "tracer/watch/process_snapshot.h"
#include "tracer/watch/run_inputs.h"
#include "tracer/watch/run_job.h"
#include "tracer/watch/run_processes.h"
#include "tracer/watch/sequencer_start.h"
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

// One poll: the process list in snapshot mode, the windows, the status line.
void Poll(WatchState& state, LONGLONG leftRunningDeadline) {
    PollSnapshot snapshot{};
    if (state.snapshots) {
        if (const std::vector<SnapshotEntry>* list = SnapshotOfPoll(snapshot)) {
            RecordEndedProcesses(state);
            AdoptNewDescendants(state, *list);
            RecordVanishedProcesses(state, *list);
        }
    }
    WalkWindows(state, snapshot);
    UpdateStatusLine(state, leftRunningDeadline);
}

// Waits up to timeoutMs for one packet and handles it; false with the reason
// when the port fails.
bool HandleNextPacket(WatchState& state, DWORD timeoutMs, std::string& reason) {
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
    const DWORD pid = DWORD(reinterpret_cast<ULONG_PTR>(overlapped));
    if (key == JobKey) HandleJobMessage(state, bytes, pid);
    else if (key == ProcessEndedKey) RecordEndedProcesses(state);
    return true;  // StopKey: the loop asks why
}

// Every packet already waiting, so that a walk knows every process announced
// before it.
bool HandleWaitingPackets(WatchState& state, std::string& reason) {
    for (int i = 0; i < 1000; ++i) {
        DWORD bytes;
        ULONG_PTR key;
        LPOVERLAPPED overlapped;
        // Peek by a zero wait: a timeout means nothing is waiting.
        if (!GetQueuedCompletionStatus(state.port, &bytes, &key, &overlapped, 0) && !overlapped) {
            if (GetLastError() == WAIT_TIMEOUT) return true;
            reason = "the completion port failed: " + SystemErrorText(GetLastError());
            return false;
        }
        const DWORD pid = DWORD(reinterpret_cast<ULONG_PTR>(overlapped));
        if (key == JobKey) HandleJobMessage(state, bytes, pid);
        else if (key == ProcessEndedKey) RecordEndedProcesses(state);
    }
    return true;
}

// Follows the run until the sequencer has ended and the processes of the run
// still running have ended or been waited for long enough.
Outcome WatchRun(WatchState& state) {
    LONGLONG nextPoll = 0;
    LONGLONG leftRunningDeadline = LLONG_MAX;
    bool imagesPending = false;
    std::string reason;
    for (;;) {
        if (state.trace.failed) return {false, state.trace.error};
        if (const char* stop = ConsoleStopReason()) return {false, stop};
        const LONGLONG now = TraceNowUs(state.trace);
        if (SequencerEnded(state)) {
            if (leftRunningDeadline == LLONG_MAX)
                leftRunningDeadline = now + LONGLONG(LeftRunningWaitSeconds) * 1000000;
            if (LiveProcessCount(state) == 0 || now >= leftRunningDeadline) return {true, ""};
        }
        if (now >= nextPoll) {
            if (!HandleWaitingPackets(state, reason)) return {false, reason};
            Poll(state, leftRunningDeadline);
            nextPoll = now + PollUs;
            continue;
        }
        const LONGLONG until = nextPoll < leftRunningDeadline ? nextPoll : leftRunningDeadline;
        DWORD timeoutMs = DWORD((until - now + 999) / 1000);
        if (imagesPending && timeoutMs > ImageRetryMs) timeoutMs = ImageRetryMs;
        if (!HandleNextPacket(state, timeoutMs, reason)) return {false, reason};
        imagesPending = RetryPendingImages(state, false);
    }
}

// Writes the trace's end: the processes left running after a run traced to
// its end, then trace-end.
void EndTrace(WatchState& state, const Outcome& outcome) {
    RetryPendingImages(state, true);
    if (outcome.complete) RecordLeftRunning(state);
    nlohmann::json fields = {{"complete", outcome.complete}};
    if (!outcome.complete) fields["reason"] = JsonBytes(outcome.reason);
    WriteEvent(state.trace, "trace-end", fields);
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
    WriteEvent(state.trace, "watch",
               state.snapshots ? nlohmann::json{{"mode", "snapshots"}, {"reason", JsonBytes(watchReason)}}
                               : nlohmann::json{{"mode", "job"}});
    WriteEvent(state.trace, "sequencer-start",
               {{"pid", started.dwProcessId}, {"command_line", JsonBytes(SequencerCommandLine(sequencer))}});
    AddSequencer(state, started);
    WatchConsoleSignals(state.port);
    OpenStatusLine(state.status);
    // The sequencer runs from here whatever becomes of the trace.
    Outcome outcome{true, ""};
    if (ResumeThread(started.hThread) == DWORD(-1))
        outcome = {false, "the sequencer cannot be resumed: " + SystemErrorText(GetLastError())};
    CloseHandle(started.hThread);
    if (outcome.complete) outcome = WatchRun(state);
    EndTrace(state, outcome);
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
    if (!WriteEvent(state.trace, "trace-start", TraceStartFields(sequencer, clockUs, utc), 0))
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
