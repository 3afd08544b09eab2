// How each item went, once its processes and windows are known: an
// installwait item's processes, the exit codes that tell how it went and
// their meanings, the installed programs' entries it left changed, the
// dialogs it showed, and its verdict.
#pragma once

#include "tracer/report/run_report.h"

// Fills each item's wait, own, installer, software, dialogs and verdict, and
// report.softwareWatched and report.outsideItems.
void JudgeItems(const Trace& trace, RunReport& report);

// Whether an item was still going when the trace ended (its process, its
// follow-up, or the installer it waited for).
bool StillGoing(const Trace& trace, const ItemReport& item);
