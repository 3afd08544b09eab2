#include "tracer/watch/process_snapshot.h"

#include <tlhelp32.h>

#include "tracer/watch/run_processes.h"

namespace {

// A child cannot be older than its parent: a process whose recorded parent id
// now belongs to a younger process of the run (the id was given out again) is
// not that process's child. Unknown times do not rule anything out.
bool MayBeChildOf(HANDLE child, HANDLE parent) {
    const FILETIME childCreated = CreationTime(child);
    const FILETIME parentCreated = CreationTime(parent);
    const bool unknown = (childCreated.dwLowDateTime == 0 && childCreated.dwHighDateTime == 0) ||
                         (parentCreated.dwLowDateTime == 0 && parentCreated.dwHighDateTime == 0);
    return unknown || CompareFileTime(&childCreated, &parentCreated) >= 0;
}

const SnapshotEntry* FindEntry(const std::vector<SnapshotEntry>& snapshot, DWORD pid) {
    for (const SnapshotEntry& entry : snapshot)
        if (entry.pid == pid) return &entry;
    return nullptr;
}

// A parent whose id cannot have been given to another process since it was
// recorded: still running, or held open by installtrace.
const RunProcess* TrustedRunProcess(WatchState& state, DWORD pid) {
    const RunProcess* process = FindRunProcess(state, pid);
    return process && (!process->ended || process->handle) ? process : nullptr;
}

}  // namespace

bool TakeProcessSnapshot(std::vector<SnapshotEntry>& snapshot) {
    snapshot.clear();
    HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (list == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(list, &entry); more; more = Process32Next(list, &entry))
        snapshot.push_back(SnapshotEntry{entry.th32ProcessID, entry.th32ParentProcessID});
    CloseHandle(list);
    return true;
}

const std::vector<SnapshotEntry>* SnapshotOfPoll(PollSnapshot& poll) {
    if (!poll.taken) {
        poll.taken = true;
        poll.ok = TakeProcessSnapshot(poll.entries);
    }
    return poll.ok ? &poll.entries : nullptr;
}

void AdoptNewDescendants(WatchState& state, const std::vector<SnapshotEntry>& snapshot) {
    // A child may be listed before its parent: go over the list until nothing new turns up.
    for (bool found = true; found;) {
        found = false;
        for (const SnapshotEntry& entry : snapshot) {
            if (entry.pid == 0 || FindRunProcess(state, entry.pid)) continue;
            const RunProcess* parent = TrustedRunProcess(state, entry.parent);
            if (!parent) continue;
            HANDLE handle = OpenRunCandidate(entry.pid);
            if (!MayBeChildOf(handle, parent->handle)) {
                CloseHandle(handle);
                continue;
            }
            AddRunProcess(state, entry.pid, handle, entry.parent, false, false);
            found = true;
        }
    }
}

bool AdoptIfOfRun(WatchState& state, DWORD pid, const std::vector<SnapshotEntry>& snapshot) {
    // The chain from pid up to the first process of the run, pid first.
    std::vector<SnapshotEntry> chain;
    const RunProcess* top = nullptr;
    for (DWORD current = pid; !top && chain.size() < 32;) {
        const SnapshotEntry* entry = FindEntry(snapshot, current);
        if (!entry || entry->parent == 0 || entry->parent == entry->pid) return false;
        chain.push_back(*entry);
        top = TrustedRunProcess(state, entry->parent);
        current = entry->parent;
    }
    if (!top) return false;
    // From the top down, so that each process's parent is known before it.
    HANDLE parent = top->handle;
    for (size_t i = chain.size(); i-- > 0;) {
        HANDLE handle = OpenRunCandidate(chain[i].pid);
        if (!handle || !MayBeChildOf(handle, parent)) {
            if (handle) CloseHandle(handle);
            return false;
        }
        // A process still in the job is one whose announcement is yet to come.
        BOOL inJob = FALSE;
        if (state.job) IsProcessInJob(handle, state.job, &inJob);
        AddRunProcess(state, chain[i].pid, handle, chain[i].parent, inJob != FALSE,
                      !state.snapshots && !inJob);
        parent = handle;
    }
    return true;
}
