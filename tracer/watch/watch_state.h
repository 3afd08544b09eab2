// What installtrace knows while it watches a run: the trace being written, the
// processes of the run, the top-level windows seen, the console's status line.
// Shared by the watching's parts; only the watching loop's thread touches it.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "tracer/watch/installer_facts.h"
#include "tracer/watch/software_watch.h"
#include "tracer/watch/trace_file.h"

// The completion keys of the one port the watching loop waits on.
enum : ULONG_PTR {
    JobKey = 1,           // a job message: the message in the byte count, the pid in the overlapped pointer
    ProcessEndedKey = 2,  // a process of the run ended: its pid in the overlapped pointer
    StopKey = 3,          // the console asks installtrace to end
};

struct RunProcess {
    DWORD pid;
    HANDLE handle;       // null when it could not be opened; held to the end, so that
                         // its pid cannot be given to another process meanwhile
    HANDLE endWait;      // the wait that posts its end to the port; null when none is set up
    DWORD parent;        // 0 when it cannot be told
    std::string image;   // the full path; empty when unknown
    LONGLONG startUs;    // when installtrace learnt of it
    bool sequencer;      // the sequencer itself (it has no process-start line)
    bool inJob;          // announced by the job
    bool breakaway;      // found through a window, outside the job
    bool exitAnnounced;  // the job has said it exited
    bool imagePending;   // its process-start line waits for the image
    bool ended;          // its end is in the trace
    // Windows Installer's mutex when the process became known, read for a
    // msiexec (or a process whose image is not known yet): the installer-busy
    // line written after its start line; null when not read.
    nlohmann::json installerBusy;
};

// A top-level window as the walks saw it. Class and owner never change for a
// window, so they are read once.
struct SeenWindow {
    std::string windowClass;
    DWORD pid;           // its owner; 0 when Windows gives none
    unsigned lastWalk;   // the walk that last saw it
    bool watched;        // a window-shown line is in the trace, and no window-gone since
    std::string title;   // as last written to the trace
    bool emptyTitleOnce; // the last walk read an empty title, not yet written
    // As a dialog (a visible window of the run): its title and its children's
    // texts as last read, since when they have been so, when they are read
    // next, and whether a dialog line holds them.
    std::string dialogText;
    std::string dialogTitle;
    LONGLONG dialogSinceUs;
    LONGLONG nextDialogReadUs;
    bool dialogRead;
    bool dialogWritten;
};

struct StatusLine {
    HANDLE console;      // null when standard output is not a console
    std::string shown;   // the text on the console now
    // For each item of the install list, the file names (lower case) of the
    // programs its command line may start; empty when there is no list.
    std::vector<std::vector<std::string>> itemPrograms;
};

struct WatchState {
    TraceFile trace;
    HANDLE port;
    HANDLE job;                      // null when processes are followed by snapshots
    bool snapshots;
    std::vector<RunProcess> processes;  // in the order they became known; the sequencer first
    std::unordered_map<HWND, SeenWindow> windows;
    std::unordered_map<DWORD, unsigned> notOfRun;  // owners of windows whose parents do not lead
                                                   // into the run, and the last walk that saw them
    unsigned walk;                   // walks made so far
    StatusLine status;
    UninstallWatch software;         // the installed programs
    EngineCache engines;             // the installer engine of each image read
    std::unordered_map<HWND, std::string> dialogChildClasses;  // of the dialogs' children, in lower case
};
