// What the run will read, recorded in the trace's first line so that the
// reports can be made later without the machine: the sequencer, the current
// folder, the registry's Locale value, the install list file's bytes, the ANSI
// code page, and whether a restart was pending.
#pragma once

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

// What names the machine and the run on every line of the trace (for a log
// pipeline that mixes many machines' lines): {"computer": the machine's name
// as UTF-8, null when it cannot be read; "run": "YYYYMMDDTHHMMSSZ-<pid>", the
// run's start in UTC and installtrace's process id, unique on the machine}.
nlohmann::json RunIdentity(const SYSTEMTIME& utc);

// The fields of the trace-start line (the run's identity is added to it as to
// every line, by the trace file). clockUs is the QueryPerformanceCounter
// reading at t = 0 in microseconds, utc the wall-clock time then.
nlohmann::json TraceStartFields(const std::string& sequencerPath, LONGLONG clockUs,
                                const SYSTEMTIME& utc);
