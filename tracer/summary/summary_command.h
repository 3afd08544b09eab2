// installtrace --summary: every trace.jsonl under the folders given (at any
// depth), each made into its report as --report does and folded into the
// fleet, then summary.txt (also printed), summary.json, summary.csv and
// summary.html written to the output folder. Each machine's part of the files
// is written as its trace is read; the files take their names only once
// whole, so that a summary that fails leaves the one before it in place.
#pragma once

#include <string>
#include <vector>

// 0: every machine's trace complete and nothing failed; 1: something to look
// at (a failure, a cut or unreadable trace, a folder that could not be
// listed); 2: bad use (a folder that is not there, no trace under them, an
// output folder that cannot be written), with error set.
int SummaryCommand(const std::vector<std::string>& folders, std::string out, std::string& error);
