// Which process the sequencer started for which step of its run. installseq
// starts, in this order and nothing else: the sys_hide.reg import, each item
// whose start succeeds, the arunonce.reg import. Its direct children are
// matched to those steps in order, on the program each step starts and on the
// time each would start given what went before.
#pragma once

#include <string>
#include <vector>

#include "tracer/report/trace.h"

// A program a step may start: its file name, in lower case, and where the
// command line gives a folder, its whole path as Windows would resolve it
// (ComparablePath), so that two programs of one name in two folders differ.
struct StepProgram {
    std::string name;
    std::string path;  // "" when the command line names no folder
};

struct LaunchStep {
    bool item = false;  // false: a registry import
    std::string title;  // an item's Title
    double pause = 0;   // seconds paused after it (an item's Time, never below 0)
    // Each program the command line may start, cmd.exe for a batch file,
    // regedit.exe for an import.
    std::vector<StepProgram> programs;
};

// The programs an item's command line may start, paths resolved against the
// folder the sequencer ran in (currentDirectory, "" when not known).
std::vector<StepProgram> StepProgramsOf(const std::string& commandLine,
                                        const std::string& currentDirectory);

// A Windows path as two ways of writing it compare: A-Z in lower case, / as \,
// no \\?\ prefix, no . or .. parts, and System32, SysWOW64 and Sysnative as
// one (a 32-bit program's view of System32 is SysWOW64).
std::string ComparablePath(const std::string& windowsPath);

class InstallerWindows;

// For each step: the process started for it (in trace.processes), or -1.
// Only processes started while the sequencer ran are taken.
std::vector<int> AlignLaunches(const Trace& trace, const std::vector<LaunchStep>& steps,
                               InstallerWindows& windows);
