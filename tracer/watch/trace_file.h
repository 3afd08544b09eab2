// The trace file and its clock. Each event is one line, written and flushed
// as it happens, so that a machine that restarts in the middle of a run loses
// nothing that was already seen.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// A line that cannot be written yet, and the lines behind it.
struct HeldLine {
    std::string text;  // the whole line, once known
    DWORD heldPid;     // not 0: a process-start line waiting for its process's image
    LONGLONG us;       // its t
};

struct TraceFile {
    HANDLE handle;          // INVALID_HANDLE_VALUE when not open
    LONGLONG startCount;    // QueryPerformanceCounter at t = 0
    LONGLONG frequency;     // QueryPerformanceFrequency
    LONGLONG lastUs;        // t of the last line: t never decreases
    std::vector<HeldLine> held;  // lines waiting behind a held process-start, in order
    std::string identity;   // ",\"computer\":...,\"run\":...": ends every line
    bool failed;            // a write failed; nothing more is written
    std::string error;      // why, once failed
};

// Creates path new (never overwrites) and starts the clock at t = 0. False
// with the reason when the file cannot be created.
bool CreateTraceFile(TraceFile& trace, const std::string& path, std::string& error);

// Microseconds since t = 0.
LONGLONG TraceNowUs(const TraceFile& trace);

// A QueryPerformanceCounter reading in microseconds, without overflow.
LONGLONG CounterToUs(LONGLONG count, LONGLONG frequency);

// Writes {"event": event, "t": ..., fields...} and flushes it to disk; behind a
// held line, keeps it until that line is released. t is atUs, or the t of the
// line before when that is later. False once a write has failed (trace.error
// says why).
bool WriteEvent(TraceFile& trace, const char* event, const nlohmann::json& fields, LONGLONG atUs);
bool WriteEvent(TraceFile& trace, const char* event, const nlohmann::json& fields);

// Keeps the place and the t of a process-start line whose fields are not all
// known yet; the lines written after it wait behind it.
void HoldStartLine(TraceFile& trace, DWORD pid, LONGLONG atUs);
// Gives the held line of pid its fields and writes what no longer waits.
bool ReleaseStartLine(TraceFile& trace, DWORD pid, const nlohmann::json& fields);

// The fields every line ends with from now on (RunIdentity), so that a line
// shipped alone still names its machine and its run.
void SetRunIdentity(TraceFile& trace, const nlohmann::json& identity);

void CloseTraceFile(TraceFile& trace);
