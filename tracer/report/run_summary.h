// What the reports say about the run as a whole, once its items are
// attributed: the warnings, the totals, and where a trace cut short stops.
#pragma once

#include <string>

#include "tracer/report/run_report.h"

// Fills report.warnings, report.totals and report.cut.
void SummarizeRun(const Trace& trace, RunReport& report);

// "pid 312 (setup.exe)", or "pid 312" when the program is not known.
std::string ProcessName(const Trace& trace, int process);

// "item 2", "the sys_hide.reg import", "the arunonce.reg import", "" for none.
std::string OwnerName(int owner);
