// Watches, from outside, when programs of given names start and end, the way a
// person watching the task list would:
//   process_watch.exe LOGFILE RUN_IMAGE [IMAGE...]
// logs "watch-ready" once it looks, then "process-start IMAGE PID" and
// "process-end IMAGE PID" for every process whose program file name is one of
// the names (case does not matter), and ends once a RUN_IMAGE process has been
// seen and every process it saw has ended (or after 20 minutes at the most).
// A process seen under one of the names and later under another logs
// "process-renamed NEWNAME PID": under Wine, `wine x64.exe` run by the 32-bit
// loader shows as x64.exe for a moment before it becomes the start.exe that
// starts the real x64.exe.
// Real installers (msiexec, an NSIS setup) log nothing themselves; this gives
// their start and end on the clock the other helpers log with.
#include "helper_log.h"

#include <tlhelp32.h>  // after <windows.h>, which it needs

namespace {

const int MaxWatched = 64;  // more processes than any test starts
const DWORD PollMs = 10;    // within this a new process is seen: an NSIS setup lives ~50 ms
const DWORD LifetimeMs = 20 * 60 * 1000;

struct Watched {
    DWORD pid;
    HANDLE process;  // kept open after the end, so the id is not reused meanwhile
    bool ended;
    char image[MAX_PATH];
};

Watched watched[MaxWatched];
int watchedCount = 0;

bool IsWatchedName(const char* image, int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (lstrcmpiA(image, argv[i]) == 0) return true;
    }
    return false;
}

Watched* WatchedProcess(DWORD pid) {
    for (int i = 0; i < watchedCount; ++i) {
        if (watched[i].pid == pid) return &watched[i];
    }
    return nullptr;
}

void LogRenamed(const char* log, Watched& process, const char* name) {
    lstrcpynA(process.image, name, sizeof process.image);
    char pid[16];
    wsprintfA(pid, "%lu", process.pid);
    LogEvent(log, "process-renamed", process.image, pid);
}

// Adds the processes of the names that have started since the last look.
void LookForNewProcesses(const char* log, int argc, char** argv) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (Watched* seen = WatchedProcess(entry.th32ProcessID)) {
            if (!seen->ended && lstrcmpiA(seen->image, entry.szExeFile) != 0)
                LogRenamed(log, *seen, entry.szExeFile);
            continue;
        }
        if (watchedCount == MaxWatched || !IsWatchedName(entry.szExeFile, argc, argv)) continue;
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;  // already gone
        Watched& added = watched[watchedCount++];
        added.pid = entry.th32ProcessID;
        added.process = process;
        added.ended = false;
        lstrcpynA(added.image, entry.szExeFile, sizeof added.image);
        char pid[16];
        wsprintfA(pid, "%lu", entry.th32ProcessID);
        LogEvent(log, "process-start", added.image, pid);
    }
    CloseHandle(snapshot);
}

void LogEnds(const char* log) {
    for (int i = 0; i < watchedCount; ++i) {
        if (watched[i].ended || WaitForSingleObject(watched[i].process, 0) != WAIT_OBJECT_0)
            continue;
        watched[i].ended = true;
        char pid[16];
        wsprintfA(pid, "%lu", watched[i].pid);
        LogEvent(log, "process-end", watched[i].image, pid);
    }
}

bool RunHasEnded(const char* runImage) {
    bool runSeen = false;
    for (int i = 0; i < watchedCount; ++i) {
        if (!watched[i].ended) return false;
        runSeen = runSeen || lstrcmpiA(watched[i].image, runImage) == 0;
    }
    return runSeen;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* log = argv[1];
    LogEvent(log, "watch-ready", "-", "");
    const DWORD started = GetTickCount();
    while (!RunHasEnded(argv[2]) && GetTickCount() - started < LifetimeMs) {
        LookForNewProcesses(log, argc, argv);
        LogEnds(log);
        Sleep(PollMs);
    }
    for (int i = 0; i < watchedCount; ++i) CloseHandle(watched[i].process);
    return 0;
}
