// The command installwait runs and every process it starts, whatever their
// depth, followed until the last of them has ended: through a job object and
// its completion port, which no process of the command can leave; where the
// job cannot be had (installwait already runs in a job on a Windows without
// nested jobs), by reading the process list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TreeProcess {
    DWORD pid;
    HANDLE handle;     // held, so that its id is not given to another process meanwhile
    FILETIME created;  // a child is younger than its parent: a reused id is told apart
};

struct CommandRun {
    PROCESS_INFORMATION root;        // the command's own process, started suspended
    HANDLE job;                      // null: followed by the process list
    HANDLE port;                     // the job's completion port
    std::vector<TreeProcess> known;  // without a job: every process of the command seen so far
};

// Starts command (as written: no quoting added) suspended and puts it in a job
// of its own. A console command gets no console window unless installwait has
// a console. False with the Windows error of the start; nothing is left running.
bool StartCommand(const std::string& command, CommandRun& run, DWORD& error);

// Lets the command run.
void ResumeCommand(CommandRun& run);

// Makes the handles that follow the command inheritable, so that a process
// started with handle inheritance can follow it (CommandRunOf).
void InheritCommand(const CommandRun& run);
// A command another process started and resumed, from its root process's
// handle and its job and port (both null: followed by the process list).
CommandRun CommandRunOf(HANDLE root, HANDLE job, HANDLE port);
// Closes this process's handles to the command, ending nothing.
void ReleaseCommand(CommandRun& run);

// Waits until the command's last process has ended, or timeLimitMs (INFINITE:
// none) has passed, when every process of the command still running is ended.
// Returns the command's own exit code, or WaitExitTimeLimit. Closes what
// StartCommand opened.
DWORD FollowCommand(CommandRun& run, DWORD timeLimitMs);
