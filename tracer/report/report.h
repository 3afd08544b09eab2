// The reports of a traced run: what happened to each item of the install list,
// made from a trace alone (the events of trace.jsonl), so that they can be made
// on the machine at the end of a run or later anywhere.
#pragma once

#include <string>

struct Reports {
    std::string text;  // report.txt, also printed
    std::string json;  // report.json
    std::string html;  // report.html: one self-contained file
};

// Makes the reports from the bytes of a trace, whole or cut short. False for a
// file that is not a trace, with a one-line error that names the line at fault
// ("line 3: ..."), or when no temporary file can be written to read the install
// list from (the error says so).
bool MakeReports(const std::string& trace, Reports& out, std::string& error);
