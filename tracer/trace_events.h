// The names of the trace's events (the "event" field of each line of
// trace.jsonl), in one place for the watching that writes them and the
// reports that read them. docs/trace.md describes each one and its fields.
#pragma once

namespace trace_event {

constexpr char TraceStart[] = "trace-start";          // the first line: what the run will read
constexpr char Watch[] = "watch";                     // how the processes are followed
constexpr char SoftwareWatch[] = "software-watch";    // the installed programs are watched
constexpr char SequencerStart[] = "sequencer-start";
constexpr char ProcessStart[] = "process-start";
constexpr char ProcessEnd[] = "process-end";
constexpr char InstallerBusy[] = "installer-busy";    // Windows Installer's mutex at a msiexec start
constexpr char WindowShown[] = "window-shown";
constexpr char WindowTitle[] = "window-title";
constexpr char WindowGone[] = "window-gone";
constexpr char Dialog[] = "dialog";                   // a window of the run that waits for someone
constexpr char Software[] = "software";               // an installed program's entry appeared, changed or went
constexpr char SequencerEnd[] = "sequencer-end";
constexpr char LeftRunning[] = "left-running";
constexpr char TraceEnd[] = "trace-end";              // the last line of a complete trace

}  // namespace trace_event
