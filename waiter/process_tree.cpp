#include "waiter/process_tree.h"

#include <tlhelp32.h>

#include "companion/wait_command.h"
#include "waiter/console_output.h"

namespace {

// How often the process list is read when there is no job, and how often the
// job's count of processes is checked besides its messages (a completion
// port may drop messages when it is full).
const DWORD ListPollMs = 100;
const DWORD JobCheckMs = 1000;
// After ending the processes of a command whose time ran out, how long their
// ends are waited for.
const DWORD EndingWaitMs = 5000;

const DWORD TreeAccess = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;

#ifdef INSTALLWAIT_WITHOUT_JOB
// A build for the tests only: it follows every command by the process list,
// as installwait does inside a job on a Windows without nested jobs.
const bool JobsUsable = false;
#else
const bool JobsUsable = true;
#endif

FILETIME CreatedAt(HANDLE process) {
    FILETIME created = {0, 0}, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) created = FILETIME{0, 0};
    return created;
}

bool CreateJob(CommandRun& run) {
    run.job = CreateJobObjectA(nullptr, nullptr);
    run.port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    // No JOB_OBJECT_LIMIT_BREAKAWAY_OK: no process of the command can leave;
    // no kill-on-close: ending installwait ends nothing of the command.
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {run.job, run.port};
    if (run.job && run.port &&
        SetInformationJobObject(run.job, JobObjectAssociateCompletionPortInformation, &association,
                                sizeof association)) {
        return true;
    }
    if (run.job) CloseHandle(run.job);
    if (run.port) CloseHandle(run.port);
    run.job = run.port = nullptr;
    return false;
}

// A job that cannot be asked has nothing left to wait for: a wait that
// cannot end is never made.
bool JobEmpty(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    return !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                      sizeof accounting, nullptr) ||
           accounting.ActiveProcesses == 0;
}

// Waits for the job's last process until deadline (GetTickCount; INFINITE:
// none). False when the time ran out first.
bool WaitForJob(CommandRun& run, DWORD startTick, DWORD limitMs) {
    for (;;) {
        DWORD wait = JobCheckMs;
        if (limitMs != INFINITE) {
            const DWORD spent = GetTickCount() - startTick;
            if (spent >= limitMs) return false;
            if (limitMs - spent < wait) wait = limitMs - spent;
        }
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED pid = nullptr;
        if (GetQueuedCompletionStatus(run.port, &message, &key, &pid, wait)) {
            if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) return true;
        } else if (JobEmpty(run.job)) {
            return true;
        } else if (GetLastError() != WAIT_TIMEOUT) {
            Sleep(wait);  // a port that fails: the job's count alone tells the end
        }
    }
}

// Without a job the processes are found by their parents, from the root on.
void KnowRoot(CommandRun& run) {
    HANDLE own;
    if (!DuplicateHandle(GetCurrentProcess(), run.root.hProcess, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return;
    }
    run.known.push_back(TreeProcess{run.root.dwProcessId, own, CreatedAt(run.root.hProcess)});
}

bool Known(const CommandRun& run, DWORD pid, const FILETIME& created) {
    for (const TreeProcess& process : run.known)
        if (process.pid == pid && CompareFileTime(&process.created, &created) == 0) return true;
    return false;
}

// Adds every listed process whose parent is a process of the command and that
// is younger than it. A child whose parent ended before the list was read is
// still found; one that started and ended between two readings is not, nor
// its children.
void AdoptChildren(CommandRun& run) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        for (size_t i = 0; i < run.known.size(); ++i) {
            if (run.known[i].pid != entry.th32ParentProcessID) continue;
            const HANDLE child = OpenProcess(TreeAccess, FALSE, entry.th32ProcessID);
            if (!child) break;
            const FILETIME created = CreatedAt(child);
            if (CompareFileTime(&created, &run.known[i].created) >= 0 &&
                !Known(run, entry.th32ProcessID, created)) {
                run.known.push_back(TreeProcess{entry.th32ProcessID, child, created});
            } else {
                CloseHandle(child);
            }
            break;
        }
    }
    CloseHandle(snapshot);
}

bool AllEnded(const CommandRun& run) {
    for (const TreeProcess& process : run.known)
        if (WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT) return false;
    return true;
}

bool WaitForList(CommandRun& run, DWORD startTick, DWORD limitMs) {
    for (;;) {
        AdoptChildren(run);
        if (AllEnded(run)) return true;
        if (limitMs != INFINITE && GetTickCount() - startTick >= limitMs) return false;
        Sleep(ListPollMs);
    }
}

void EndAll(CommandRun& run) {
    if (run.job) {
        TerminateJobObject(run.job, WaitExitTimeLimit);
        WaitForJob(run, GetTickCount(), EndingWaitMs);
        return;
    }
    // Without a job, children found meanwhile are ended too, parents first.
    for (int round = 0; round < 3; ++round) {
        AdoptChildren(run);
        for (const TreeProcess& process : run.known) TerminateProcess(process.handle, WaitExitTimeLimit);
    }
}

}  // namespace

bool StartCommand(const std::string& command, CommandRun& run, DWORD& error) {
    run = CommandRun{};
    std::string line = command;  // CreateProcessA may write to it
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    const DWORD flags = CREATE_SUSPENDED | (HasConsole() ? 0 : CREATE_NO_WINDOW);
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                        &run.root)) {
        error = GetLastError();
        return false;
    }
    if (!JobsUsable || !CreateJob(run) || !AssignProcessToJobObject(run.job, run.root.hProcess)) {
        if (run.job) CloseHandle(run.job);
        if (run.port) CloseHandle(run.port);
        run.job = run.port = nullptr;
        KnowRoot(run);
    }
    return true;
}

void InheritCommand(const CommandRun& run) {
    for (HANDLE handle : {run.root.hProcess, run.job, run.port})
        if (handle) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

CommandRun CommandRunOf(HANDLE root, HANDLE job, HANDLE port) {
    CommandRun run{};
    run.root.hProcess = root;
    run.root.dwProcessId = GetProcessId(root);
    run.job = job;
    run.port = port;
    if (!job) KnowRoot(run);
    return run;
}

void ReleaseCommand(CommandRun& run) {
    if (run.root.hThread) CloseHandle(run.root.hThread);
    if (run.root.hProcess) CloseHandle(run.root.hProcess);
    if (run.job) CloseHandle(run.job);
    if (run.port) CloseHandle(run.port);
    for (const TreeProcess& process : run.known) CloseHandle(process.handle);
    run = CommandRun{};
}

void ResumeCommand(CommandRun& run) {
    ResumeThread(run.root.hThread);
    CloseHandle(run.root.hThread);
    run.root.hThread = nullptr;
}

DWORD FollowCommand(CommandRun& run, DWORD timeLimitMs) {
    const DWORD startTick = GetTickCount();
    const bool ended = run.job ? WaitForJob(run, startTick, timeLimitMs)
                               : WaitForList(run, startTick, timeLimitMs);
    if (!ended) EndAll(run);
    DWORD code = WaitExitTimeLimit;
    if (ended && !GetExitCodeProcess(run.root.hProcess, &code)) code = GetLastError();
    ReleaseCommand(run);
    return code;
}
