#include "waiter/searcher.h"

#include <tlhelp32.h>

namespace {

// Handle values are multiples of 4, handed out lowest free first: the
// searcher (installseq holds a few dozen handles) never gets near this.
const ULONG_PTR HighestHandle = 0x1000;

// The parent of pid in a process list; 0 when it is not listed.
DWORD ParentIn(HANDLE snapshot, DWORD pid) {
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == pid) return entry.th32ParentProcessID;
    return 0;
}

bool CreatedBefore(HANDLE earlier, HANDLE later) {
    FILETIME first, second, unused1, unused2, unused3;
    return GetProcessTimes(earlier, &first, &unused1, &unused2, &unused3) &&
           GetProcessTimes(later, &second, &unused1, &unused2, &unused3) &&
           CompareFileTime(&first, &second) <= 0;
}

}  // namespace

HANDLE OpenSearcher() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD launcherId = ParentIn(snapshot, GetCurrentProcessId());
    const DWORD searcherId = launcherId ? ParentIn(snapshot, launcherId) : 0;
    CloseHandle(snapshot);
    const HANDLE launcher = launcherId ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, launcherId)
                                       : nullptr;
    HANDLE searcher = searcherId ? OpenProcess(PROCESS_DUP_HANDLE | SYNCHRONIZE |
                                                   PROCESS_QUERY_LIMITED_INFORMATION,
                                               FALSE, searcherId)
                                 : nullptr;
    // Ids are reused: the ones found must be of processes created in this
    // order, the searcher before the launcher (which still runs) before us.
    if (searcher && (!launcher || !CreatedBefore(launcher, GetCurrentProcess()) ||
                     !CreatedBefore(searcher, launcher))) {
        CloseHandle(searcher);
        searcher = nullptr;
    }
    if (launcher) CloseHandle(launcher);
    return searcher;
}

bool SearcherHoldsHandleToUs(HANDLE searcher) {
    const DWORD self = GetCurrentProcessId();
    for (ULONG_PTR value = 4; value <= HighestHandle; value += 4) {
        HANDLE copy;
        // The searcher's handle may allow only waiting; a copy that may query
        // tells which process it refers to (this process may query itself).
        if (!DuplicateHandle(searcher, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy,
                             PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0)) {
            continue;
        }
        const bool us = GetProcessId(copy) == self;
        CloseHandle(copy);
        if (us) return true;
    }
    return false;
}
