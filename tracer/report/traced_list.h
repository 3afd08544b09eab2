// The install list the traced run read, read again from the bytes and the
// Locale value in the trace with installseq's own configuration code.
#pragma once

#include <string>

#include "config/install_list.h"
#include "tracer/report/trace.h"

struct TracedList {
    InstallList list;
    InstallListSource source;
    std::string keyOrigin;  // "(from Locale ...)", "(the default: ...)"
};

// False, with the reason, only when the bytes cannot be handed to the
// configuration code (no temporary file can be written).
bool ReadTracedList(const TraceHeader& header, TracedList& out, std::string& error);
