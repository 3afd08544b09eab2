/*
 * Writes the trace as one JSON line per event, each written and flushed at once, with t kept from
 * going backward through lastUs. A process-start line can be held in place for a pid with its t
 * already fixed. Events written while any line is held queue behind it in held. ReleaseStartLine
 * fills in the held line's text and writes the front of the queue up to the next line that still
 * waits. Once a write or flush fails, failed stays set and later writes return false;
 * CreateTraceFile must run first, since it starts the clock and resets this state.
 */
#include "tracer/watch/trace_file.h"

#include <cstdio>

#include "companion/json_text.h"
#include "tracer/trace_events.h"
#include "tracer/watch/system_text.h"

namespace {

// The line's text with "event" and "t" first, so that a person reading the
// file sees what each line is before its details, and the run's identity
// last.
std::string LineText(const TraceFile& trace, const char* event, LONGLONG us, const nlohmann::json& fields) {
    char head[96];
    // t is printed as seconds and six-digit microseconds: us = 1234567 gives "t":1.234567.
    std::snprintf(head, sizeof head, "{\"event\":\"%s\",\"t\":%lld.%06lld", event, us / 1000000,
                  us % 1000000);
    std::string line = head;
    const std::string rest = JsonLine(fields);  // "{...}"
    // Only the inner fields are kept, with their braces stripped; an empty object "{}" adds
    // nothing.
    if (rest.size() > 2) line += "," + rest.substr(1, rest.size() - 2);
    return line + trace.identity + "}\n";
}

LONGLONG NextT(TraceFile& trace, LONGLONG atUs) {
    // A t earlier than the last line's, such as a walk time taken before later events, is raised
    // to lastUs.
    if (atUs > trace.lastUs) trace.lastUs = atUs;
    return trace.lastUs;
}

bool WriteLine(TraceFile& trace, const std::string& line) {
    if (trace.failed) return false;
    DWORD written = 0;
    if (!WriteFile(trace.handle, line.data(), DWORD(line.size()), &written, nullptr) ||
        written != line.size()) {
        trace.error = "the trace file cannot be written: " + SystemErrorText(GetLastError());
        trace.failed = true;
    } else if (!FlushFileBuffers(trace.handle)) {
        trace.error = "the trace file cannot be flushed to disk: " + SystemErrorText(GetLastError());
        trace.failed = true;
    }
    return !trace.failed;
}

// Writes the held lines that no longer wait, in order.
bool WriteReleased(TraceFile& trace) {
    size_t done = 0;
    // Stops at the first line still held, so the file keeps the order of the calls and the lines
    // behind it go on waiting.
    while (done < trace.held.size() && trace.held[done].heldPid == 0) {
        if (!WriteLine(trace, trace.held[done].text)) break;
        ++done;
    }
    trace.held.erase(trace.held.begin(), trace.held.begin() + done);
    return !trace.failed;
}

}  // namespace

bool CreateTraceFile(TraceFile& trace, const std::string& path, std::string& error) {
    // Others may read the trace while the run goes on.
    trace.handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (trace.handle == INVALID_HANDLE_VALUE) {
        error = "cannot create " + path + ": " + SystemErrorText(GetLastError());
        return false;
    }
    LARGE_INTEGER frequency, count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    trace.frequency = frequency.QuadPart;
    trace.startCount = count.QuadPart;
    trace.lastUs = 0;
    trace.held.clear();
    trace.identity.clear();
    trace.failed = false;
    trace.error.clear();
    return true;
}

LONGLONG CounterToUs(LONGLONG count, LONGLONG frequency) {
    // Whole seconds and the remainder are scaled apart, so count * 1000000 cannot overflow: count
    // 25000000 at frequency 10000000 gives 2*1000000 + 5000000*1000000/10000000 = 2500000.
    return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

LONGLONG TraceNowUs(const TraceFile& trace) {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return CounterToUs(count.QuadPart - trace.startCount, trace.frequency);
}

bool WriteEvent(TraceFile& trace, const char* event, const nlohmann::json& fields, LONGLONG atUs) {
    if (trace.failed) return false;
    const std::string line = LineText(trace, event, NextT(trace, atUs), fields);
    // A non-empty queue means a held line is ahead, so this line must wait behind it.
    if (trace.held.empty()) return WriteLine(trace, line);
    trace.held.push_back(HeldLine{line, 0, trace.lastUs});
    return true;
}

bool WriteEvent(TraceFile& trace, const char* event, const nlohmann::json& fields) {
    return WriteEvent(trace, event, fields, TraceNowUs(trace));
}

void HoldStartLine(TraceFile& trace, DWORD pid, LONGLONG atUs) {
    // The t is fixed now; the text is made on release, with this t.
    trace.held.push_back(HeldLine{"", pid, NextT(trace, atUs)});
}

bool ReleaseStartLine(TraceFile& trace, DWORD pid, const nlohmann::json& fields) {
    for (HeldLine& line : trace.held) {
        if (line.heldPid != pid) continue;
        // The t fixed when the line was held is used, not the release time; a pid with no held
        // line changes nothing here.
        line.text = LineText(trace, trace_event::ProcessStart, line.us, fields);
        line.heldPid = 0;
        break;
    }
    return WriteReleased(trace);
}

void SetRunIdentity(TraceFile& trace, const nlohmann::json& identity) {
    const std::string fields = JsonLine(identity);  // "{...}"
    // An empty identity object leaves the suffix empty.
    trace.identity = fields.size() > 2 ? "," + fields.substr(1, fields.size() - 2) : "";
}

void CloseTraceFile(TraceFile& trace) {
    if (trace.handle != INVALID_HANDLE_VALUE) CloseHandle(trace.handle);
    trace.handle = INVALID_HANDLE_VALUE;
}
