// The summary's files. What belongs to one machine (its CSV lines, its line of
// summary.json, its row of the matrix in summary.html, its lines of
// summary.txt) is made as its trace is read, and written out at once; the
// rest, from the tallies, once every trace is folded in.
#pragma once

#include <cstdio>
#include <string>

#include "tracer/summary/fleet.h"

// summary.txt, also printed: the whole, each item, and the machines of
// machines (made by AddTextMachine).
// A small fleet's machines are all listed, a larger one's only those that are
// not ok (the first of them): both are kept until the count is known.
struct TextMachines {
    int machines = 0;
    std::string all;      // every machine's lines, while the fleet is small
    int toLookAt = 0;     // machines whose outcome is not ok
    std::string notOk;    // the lines of the first of them
};
void AddTextMachine(TextMachines& machines, const Fleet& fleet, const MachineRow& machine);
std::string SummaryText(const Fleet& fleet, const TextMachines& machines);

// summary.json: one machine's object of "per_machine", on one line; and the
// whole file, with the machines' lines (each one ending in '\n') copied from
// the file given. False when a file cannot be read or written.
std::string SummaryJsonMachine(const Fleet& fleet, const MachineRow& machine);
bool WriteSummaryJson(std::FILE* out, const Fleet& fleet, std::FILE* machines);

// summary.html: one machine's row of the matrix, with a cell for each column
// the fleet has so far, on one line; and the whole page, with the rows copied
// from the file given, each widened to every column (a column a machine's
// list did not have is empty). The columns each row has are written before it.
std::string SummaryHtmlRow(const Fleet& fleet, const MachineRow& machine);
bool WriteSummaryHtml(std::FILE* out, const Fleet& fleet, std::FILE* rows);

// summary.csv: its header line, and the lines of one machine (one per item of
// its list; one line with no item for a trace without items or unreadable).
std::string SummaryCsvHeader();
// report is the machine's run (for the exit codes' meanings and the dialogs'
// titles, which the row does not keep), null for an unreadable trace.
std::string SummaryCsvRows(const Fleet& fleet, const MachineRow& machine, const RunReport* report);
