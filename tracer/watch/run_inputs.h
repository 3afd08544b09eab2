// What the run will read, recorded in the trace's first line so that the
// reports can be made later without the machine: the sequencer, the current
// folder, the registry's Locale value, the install list file's bytes, the ANSI
// code page, and whether a restart was pending.
#pragma once

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

// The fields of the trace-start line. clockUs is the QueryPerformanceCounter
// reading at t = 0 in microseconds, utc the wall-clock time then.
nlohmann::json TraceStartFields(const std::string& sequencerPath, LONGLONG clockUs,
                                const SYSTEMTIME& utc);
