// Which process the sequencer started for which step of its run. installseq
// starts, in this order and nothing else: the sys_hide.reg import, each item
// whose start succeeds, the arunonce.reg import. Its direct children are
// matched to those steps in order, on the program each step starts and on the
// time each would start given what went before.
#pragma once

#include <string>
#include <vector>

#include "tracer/report/trace.h"

struct LaunchStep {
    bool item = false;  // false: a registry import
    std::string title;  // an item's Title
    double pause = 0;   // seconds paused after it (an item's Time, never below 0)
    // The file names, in lower case, the step's process may have: each program
    // the command line may start, cmd.exe for a batch file, regedit.exe for an import.
    std::vector<std::string> programs;
};

// For each step: the process started for it (in trace.processes), or -1.
std::vector<int> AlignLaunches(const Trace& trace, const std::vector<LaunchStep>& steps);
