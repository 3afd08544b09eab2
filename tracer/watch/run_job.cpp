#include "tracer/watch/run_job.h"

#include "tracer/watch/run_processes.h"
#include "tracer/watch/system_text.h"

bool CreateRunJob(HANDLE port, HANDLE& job, std::string& reason) {
    job = CreateJobObjectA(nullptr, nullptr);
    if (!job) {
        reason = "a job object cannot be created: " + SystemErrorText(GetLastError());
        return false;
    }
    // Breakaway allowed, so that an installer that asks to leave the job can
    // start; no JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, so that nothing is ended
    // with the job.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {reinterpret_cast<PVOID>(JobKey), port};
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof association)) {
        reason = "the job object cannot be set up: " + SystemErrorText(GetLastError());
        CloseHandle(job);
        job = nullptr;
        return false;
    }
    return true;
}

void HandleJobMessage(WatchState& state, DWORD message, DWORD pid) {
    switch (message) {
    case JOB_OBJECT_MSG_NEW_PROCESS: {
        // The sequencer is announced too, when it is put in the job.
        const RunProcess* known = FindRunProcess(state, pid);
        if (known && !known->ended) break;
        HANDLE handle = OpenRunCandidate(pid);
        const DWORD parent = ParentOf(handle, pid);
        // The job's own messages come in order; the end of a process outside
        // the job (posted by its end wait) may still be on its way. One that
        // has ended is written first, but never the new process's parent,
        // which was running when it started it.
        RecordEndedProcesses(state, true, parent);
        AddRunProcess(state, pid, handle, parent, true, false);
        break;
    }
    case JOB_OBJECT_MSG_EXIT_PROCESS:
    case JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS:
        RecordJobExit(state, pid);
        break;
    case JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO:
        RecordJobEmpty(state);
        break;
    default:
        break;
    }
}
