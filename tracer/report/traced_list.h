// The install list the traced run read, read again from the bytes and the
// Locale value in the trace with installseq's own configuration code, in the
// traced machine's code page.
#pragma once

#include <string>

#include "config/install_list.h"
#include "tracer/report/trace.h"

struct SingleByteCodePage;

struct TracedList {
    InstallList list;
    InstallListSource source;
    std::string keyOrigin;  // "(from Locale ...)", "(the default: ...)"
    // The traced machine's code page, which a UTF-16 list is turned into as
    // the run turned it (1252 when the trace names one this build does not
    // know), and what to say when the list may read otherwise than it did.
    const SingleByteCodePage* codePage = nullptr;
    std::string codePageNote;
};

// False, with the reason, only when the bytes cannot be handed to the
// configuration code (no temporary file can be written).
bool ReadTracedList(const TraceHeader& header, TracedList& out, std::string& error);
