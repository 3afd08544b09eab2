// A trace as read from trace.jsonl: what the run was going to read, and the
// processes and windows seen, each with its whole life as far as the trace
// shows it. Times are seconds from the start of the trace; text is bytes in
// the traced machine's ANSI code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the first line says the run will read.
struct TraceHeader {
    int format = 0;
    std::string installtrace;  // the version that wrote the trace
    std::optional<int> bits;
    std::optional<std::string> utc;
    std::string sequencerPath;
    std::optional<std::int64_t> sequencerSize;
    std::optional<std::string> currentDirectory;
    std::optional<std::string> locale;  // bytes up to the first zero byte, at most 32
    std::string localeError;            // why locale is missing, when it is
    std::string listPath;
    std::optional<std::string> listBytes;  // missing: the file could not be read
    std::string listError;
};

struct TracedProcess {
    std::uint32_t pid = 0;
    std::optional<std::uint32_t> parentPid;
    // The process in this trace the parent id referred to when this one
    // started; -1 when it is none of them (the sequencer, or unknown).
    int parent = -1;
    bool parentIsSequencer = false;
    std::optional<std::string> image;  // full path
    bool breakaway = false;
    double start = 0;
    std::optional<double> end;
    std::optional<std::uint32_t> exitCode;
    bool leftRunning = false;
};

// One title a window had, from when it was seen with it to the next change.
struct TitleSpan {
    std::string title;
    double from = 0;
    std::optional<double> to;  // missing: still so when the trace ends
};

struct TracedWindow {
    std::string hwnd;
    std::string className;
    std::optional<std::uint32_t> pid;  // its owner, as Windows gave it
    int process = -1;  // the owner among the trace's processes; -1: none of them
    bool ownerIsSequencer = false;
    bool visible = false;
    double shown = 0;
    std::optional<double> gone;
    std::vector<TitleSpan> titles;  // in order, never empty
};

struct LeftRunning {
    std::uint32_t pid = 0;
    std::optional<std::string> image;
    int process = -1;
    double t = 0;
};

struct Trace {
    TraceHeader header;
    bool watchSeen = false;
    std::string watchMode;  // "job" or "snapshots"
    std::string watchReason;

    bool sequencerStarted = false;
    std::uint32_t sequencerPid = 0;
    std::optional<std::string> sequencerCommandLine;
    double sequencerStart = 0;
    bool sequencerEnded = false;
    double sequencerEnd = 0;
    std::optional<std::uint32_t> sequencerExitCode;

    std::vector<TracedProcess> processes;  // in the order they started
    std::vector<TracedWindow> windows;     // in the order they were shown
    std::vector<LeftRunning> leftRunning;

    bool endSeen = false;  // the trace-end line is there
    bool endComplete = false;
    std::string endReason;
    // How the trace stops when it has no trace-end line: cut after a whole
    // line, or in the middle of its last one.
    bool lastLineCut = false;
    size_t lines = 0;   // whole lines read
    double lastT = 0;   // t of the last line read
};

// Reads a trace, whole or cut short. False for bytes that are not a trace,
// with a one-line error that names the line ("line 7: ...").
bool ReadTrace(const std::string& data, Trace& trace, std::string& error);
