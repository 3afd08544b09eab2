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
    // The traced machine's ANSI code page, in which all text of the trace is
    // written; 1252 when the trace does not say (older traces).
    unsigned codePage = 1252;
    bool codePageSeen = false;
    // Whether Windows had a restart pending when the run began: not recorded
    // (older traces), or true, false or null (none of the markers could be read).
    bool restartRecorded = false;
    // The machine and the run (missing in older traces): the computer's name
    // as UTF-8 (not code page bytes), the run's id, Windows' version
    // ("10.0.19045") and product name (code page bytes).
    std::optional<std::string> computer;
    std::optional<std::string> run;
    std::optional<std::string> windowsVersion;
    std::optional<std::string> windowsProduct;
    std::optional<bool> restartPending;
    std::vector<std::string> restartMarkers;  // the markers found set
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
    // The installer engine told from its image as it started ("msi", "nsis",
    // "inno", "installshield", "unknown"); missing when the trace does not say.
    std::optional<std::string> engine;
    // Whether Windows Installer's mutex was held as this msiexec started: only
    // when an installer-busy line says so (busySeen), and then null when it
    // could not be told.
    bool busySeen = false;
    std::optional<bool> installerBusy;
    double start = 0;
    std::optional<double> end;
    std::optional<std::uint32_t> exitCode;
    // Its end was not seen: its pid was announced again for another process,
    // so it had ended by then (end is that time, exitCode missing).
    bool endUnseen = false;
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

// A window of the run that waited for someone: its text unchanged for 20 s
// or more. A dialog line again for the same window is a new state of it.
struct TracedDialog {
    double t = 0;      // when it was written
    double since = 0;  // its text unchanged from then
    std::string hwnd;
    std::uint32_t pid = 0;
    int process = -1;  // the owner among the trace's processes; -1: none of them
    std::string title;
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    // When this state ended: the window seen gone or hidden, its title changed,
    // or a dialog line for the same window with new text; missing: still so
    // when the trace ends.
    std::optional<double> until;
};

// The values of an installed program's entry (DisplayName, DisplayVersion,
// Publisher, InstallLocation), each missing when the entry has none.
struct SoftwareValues {
    std::optional<std::string> name, version, publisher, location;
};

enum class SoftwareChangeKind { Added, Changed, Removed };

// An entry among the installed programs that appeared, changed or went.
struct SoftwareChange {
    double t = 0;  // when it was seen
    SoftwareChangeKind change = SoftwareChangeKind::Added;
    std::string view;  // "64", "32" or "user"
    std::string key;   // the subkey's name: a product code, "<AppId>_is1", ...
    SoftwareValues values;  // as now; for a removed entry, as last seen
    SoftwareValues was;     // for a changed entry: the values before
    bool windowsInstaller = false;
};

// The installed programs' entries, watched from this line on.
struct SoftwareWatch {
    bool seen = false;  // no software-watch line: not watched
    double t = 0;
    std::int64_t entries = 0;
    std::vector<std::string> views;  // the views that could be read
    std::string error;               // why none could be read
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
    std::vector<TracedDialog> dialogs;  // in the order they were written
    SoftwareWatch softwareWatch;
    std::vector<SoftwareChange> software;  // in the order they were seen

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
