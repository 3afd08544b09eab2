#include "tracer/watch/run_processes.h"

#include "companion/json_text.h"
#include "tracer/trace_events.h"
#include "tracer/watch/installer_facts.h"
#include "tracer/watch/process_snapshot.h"

namespace {

// A process whose image cannot be read this long after it became known is
// recorded without one.
const LONGLONG ImageWaitUs = 2000000;

HANDLE EndPort = nullptr;

// Runs on the thread pool's wait thread: only posts, so that the trace is
// written by one thread alone.
VOID CALLBACK OnProcessEnded(PVOID pid, BOOLEAN) {
    PostQueuedCompletionStatus(EndPort, 0, ProcessEndedKey, static_cast<LPOVERLAPPED>(pid));
}

// ProcessBasicInformation as NtQueryInformationProcess fills it.
struct BasicInformation {
    LONG exitStatus;
    PVOID pebBaseAddress;
    ULONG_PTR affinityMask;
    LONG basePriority;
    ULONG_PTR uniqueProcessId;
    ULONG_PTR inheritedFromUniqueProcessId;
};
typedef LONG(WINAPI* QueryInformationProcess)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// Under Wine a new process's image can be read only once the process has begun
// running (some milliseconds after it is announced); on Windows at once.
std::string ImageOf(HANDLE handle) {
    if (!handle) return "";
    char image[1024];
    DWORD size = sizeof image;
    if (!QueryFullProcessImageNameA(handle, 0, image, &size)) return "";
    return std::string(image, size);
}

nlohmann::json NullOr(DWORD value) { return value ? nlohmann::json(value) : nlohmann::json(); }

nlohmann::json ImageField(const RunProcess& process) {
    return process.image.empty() ? nlohmann::json() : JsonBytes(process.image);
}

nlohmann::json StartFields(WatchState& state, const RunProcess& process) {
    return {{"pid", process.pid},
            {"parent", NullOr(process.parent)},
            {"image", ImageField(process)},
            {"breakaway", process.breakaway},
            {"engine", EngineField(state.engines, process.handle, process.image)}};
}

// After a msiexec's start line: whether Windows Installer was busy as it started.
void WriteInstallerBusy(WatchState& state, const RunProcess& process) {
    if (IsMsiexec(process.image))
        WriteEvent(state.trace, trace_event::InstallerBusy,
                   {{"pid", process.pid}, {"busy", process.installerBusy}}, process.startUs);
}

void ReleaseStart(WatchState& state, RunProcess& process) {
    if (!process.imagePending) return;
    process.imagePending = false;
    ReleaseStartLine(state.trace, process.pid, StartFields(state, process));
    WriteInstallerBusy(state, process);
}

// Writes the end of process; exitCode null when it cannot be read.
void WriteEnd(WatchState& state, RunProcess& process, const nlohmann::json& exitCode) {
    if (process.imagePending) {
        process.image = ImageOf(process.handle);
        ReleaseStart(state, process);
    }
    process.ended = true;
    WriteEvent(state.trace, process.sequencer ? trace_event::SequencerEnd : trace_event::ProcessEnd,
               {{"pid", process.pid}, {"exit_code", exitCode}});
}

void WriteEndFromHandle(WatchState& state, RunProcess& process) {
    DWORD code;
    WriteEnd(state, process,
             GetExitCodeProcess(process.handle, &code) ? nlohmann::json(code) : nlohmann::json());
}

// Under Wine a process whose first thread has not been set up yet reads as
// signalled, with STILL_ACTIVE as its exit code: a signalled handle says ended
// only with another exit code, or once the job has announced the exit (a
// process may really exit with code 259).
bool HasEnded(HANDLE handle, bool exitAnnounced) {
    if (WaitForSingleObject(handle, 0) != WAIT_OBJECT_0) return false;
    DWORD code;
    return exitAnnounced || (GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE);
}

bool HasEnded(const RunProcess& process) { return HasEnded(process.handle, process.exitAnnounced); }

}  // namespace

void SetEndPort(HANDLE port) { EndPort = port; }

DWORD ParentOf(HANDLE handle, DWORD pid) {
    static const QueryInformationProcess query = reinterpret_cast<QueryInformationProcess>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                               "NtQueryInformationProcess")));
    BasicInformation basic;
    if (handle && query && query(handle, 0, &basic, sizeof basic, nullptr) == 0)
        return DWORD(basic.inheritedFromUniqueProcessId);
    std::vector<SnapshotEntry> snapshot;
    if (TakeProcessSnapshot(snapshot)) {
        for (const SnapshotEntry& entry : snapshot)
            if (entry.pid == pid) return entry.parent;
    }
    return 0;
}

HANDLE OpenRunCandidate(DWORD pid) {
    return OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
}

// Under Wine a process that has not begun running gives a creation time of
// 0x5555555555555555: a time still to come is taken as unknown.
FILETIME CreationTime(HANDLE process) {
    FILETIME created = {0, 0}, exited, kernel, user, now;
    GetSystemTimeAsFileTime(&now);
    if (!process || !GetProcessTimes(process, &created, &exited, &kernel, &user) ||
        CompareFileTime(&created, &now) > 0) {
        created = FILETIME{0, 0};
    }
    return created;
}

void AddRunProcess(WatchState& state, DWORD pid, HANDLE handle, DWORD parent, bool inJob,
                   bool breakaway) {
    RunProcess process{};
    process.pid = pid;
    process.handle = handle;
    process.parent = parent ? parent : ParentOf(handle, pid);
    process.image = ImageOf(handle);
    process.startUs = TraceNowUs(state.trace);
    process.inJob = inJob;
    process.breakaway = breakaway;
    // Read at once: a msiexec takes Windows Installer's mutex itself soon after.
    if (process.image.empty() || IsMsiexec(process.image)) process.installerBusy = InstallerBusyNow();
    if (process.image.empty() && handle && !HasEnded(handle, false)) {
        process.imagePending = true;
        HoldStartLine(state.trace, pid, process.startUs);
    } else {
        WriteEvent(state.trace, trace_event::ProcessStart, StartFields(state, process), process.startUs);
        WriteInstallerBusy(state, process);
    }
    state.processes.push_back(process);
}

void AddSequencer(WatchState& state, const PROCESS_INFORMATION& started) {
    RunProcess process{};
    process.pid = started.dwProcessId;
    process.handle = started.hProcess;
    process.parent = GetCurrentProcessId();
    process.startUs = TraceNowUs(state.trace);
    process.sequencer = true;
    state.processes.push_back(process);
}

RunProcess* FindRunProcess(WatchState& state, DWORD pid) {
    for (size_t i = state.processes.size(); i-- > 0;)
        if (state.processes[i].pid == pid) return &state.processes[i];
    return nullptr;
}

bool IsLiveRunProcess(WatchState& state, DWORD pid) {
    const RunProcess* process = FindRunProcess(state, pid);
    return process && !process->ended;
}

void WatchEnds(WatchState& state) {
    for (RunProcess& process : state.processes) {
        if (process.ended || !process.handle || process.inJob || process.endWait ||
            HasEnded(process)) {
            continue;
        }
        if (!RegisterWaitForSingleObject(&process.endWait, process.handle, OnProcessEnded,
                                         reinterpret_cast<PVOID>(ULONG_PTR(process.pid)), INFINITE,
                                         WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
            process.endWait = nullptr;  // its end is seen at a poll
        }
    }
}

void RecordProcessEnd(WatchState& state, DWORD pid) {
    RunProcess* process = FindRunProcess(state, pid);
    if (!process || process->ended || !process->handle) return;
    if (HasEnded(*process)) {
        WriteEndFromHandle(state, *process);
    } else if (process->endWait) {
        // Under Wine the wait can end before the process has begun: wait again from the next poll.
        UnregisterWaitEx(process->endWait, nullptr);
        process->endWait = nullptr;
    }
}

void RecordEndedProcesses(WatchState& state, bool outsideJobOnly, DWORD exceptPid) {
    for (RunProcess& process : state.processes) {
        if (process.ended || !process.handle || process.pid == exceptPid) continue;
        if (outsideJobOnly && process.inJob) continue;
        if (HasEnded(process)) WriteEndFromHandle(state, process);
    }
}

void RecordJobExit(WatchState& state, DWORD pid) {
    RunProcess* process = FindRunProcess(state, pid);
    if (!process || process->ended) return;
    process->exitAnnounced = true;
    if (!process->handle) {
        WriteEnd(state, *process, nullptr);
    } else if (HasEnded(*process)) {
        WriteEndFromHandle(state, *process);
    }
    // Otherwise its handle does not say so yet: a poll writes its end.
}

void RecordJobEmpty(WatchState& state) {
    for (RunProcess& process : state.processes)
        if (process.inJob && !process.ended && !process.handle) WriteEnd(state, process, nullptr);
}

void RecordVanishedProcesses(WatchState& state, const std::vector<SnapshotEntry>& snapshot) {
    for (RunProcess& process : state.processes) {
        if (process.ended || process.handle) continue;
        bool listed = false;
        for (const SnapshotEntry& entry : snapshot) listed = listed || entry.pid == process.pid;
        if (!listed) WriteEnd(state, process, nullptr);
    }
}

bool RetryPendingImages(WatchState& state, bool giveUp) {
    bool waiting = false;
    const LONGLONG now = TraceNowUs(state.trace);
    for (RunProcess& process : state.processes) {
        if (!process.imagePending) continue;
        process.image = ImageOf(process.handle);
        if (!process.image.empty() || giveUp || now - process.startUs > ImageWaitUs)
            ReleaseStart(state, process);
        else
            waiting = true;
    }
    return waiting;
}

bool SequencerEnded(const WatchState& state) {
    return !state.processes.empty() && state.processes.front().ended;
}

int LiveProcessCount(const WatchState& state) {
    int live = 0;
    for (const RunProcess& process : state.processes) live += process.ended ? 0 : 1;
    return live;
}

void RecordLeftRunning(WatchState& state) {
    for (RunProcess& process : state.processes) {
        if (!process.ended)
            WriteEvent(state.trace, trace_event::LeftRunning,
                       {{"pid", process.pid}, {"image", ImageField(process)}});
    }
}

void ReleaseRunProcesses(WatchState& state) {
    for (RunProcess& process : state.processes) {
        // Waits until a callback under way has returned, so none posts to a closed port.
        if (process.endWait) UnregisterWaitEx(process.endWait, INVALID_HANDLE_VALUE);
        if (process.handle) CloseHandle(process.handle);
        process.endWait = nullptr;
        process.handle = nullptr;
    }
}
