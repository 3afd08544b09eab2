#include "waiter/searcher.h"

#include <tlhelp32.h>

namespace {

// Handle values are multiples of 4, handed out lowest free first: the
// searcher (installseq holds a few dozen handles) never gets near this.
const ULONG_PTR HighestHandle = 0x1000;

DWORD ParentId() {
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

bool OlderThanUs(HANDLE process) {
    FILETIME created, ours, unused1, unused2, unused3;
    return GetProcessTimes(process, &created, &unused1, &unused2, &unused3) &&
           GetProcessTimes(GetCurrentProcess(), &ours, &unused1, &unused2, &unused3) &&
           CompareFileTime(&created, &ours) <= 0;
}

}  // namespace

HANDLE OpenSearcher() {
    const DWORD parent = ParentId();
    if (parent == 0) return nullptr;
    HANDLE searcher = OpenProcess(PROCESS_DUP_HANDLE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                  TRUE, parent);
    // The parent's id may already belong to a younger process.
    if (searcher && !OlderThanUs(searcher)) {
        CloseHandle(searcher);
        searcher = nullptr;
    }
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
