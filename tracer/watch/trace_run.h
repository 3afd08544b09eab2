// Tracing a run on Windows: starts the sequencer as it would be started without
// installtrace, follows every process of the run and the windows they show, and
// writes each event to the trace file as it happens.
#pragma once

#include <string>

// After the sequencer has ended, how long the processes of the run still
// running are waited for before they are recorded as left running.
enum : int { LeftRunningWaitSeconds = 30 };

struct TraceRunOptions {
    std::string sequencer;  // the program to start, with no arguments
    std::string traceFile;  // created new; written and flushed event by event
    bool snapshots;         // follow processes by snapshots even where a job would do
};

struct TraceRunResult {
    int exitCode;       // 0 traced to its end; 2 the sequencer cannot be started; 3 incomplete
    std::string error;  // one line, for 2 and 3
};

TraceRunResult TraceRun(const TraceRunOptions& options);
