// summary.csv: one line per machine and item, RFC 4180 (fields with a comma,
// a quote or a line end in quotes, quotes doubled, CRLF line ends), UTF-8:
// the machines' code page bytes turned into their characters. Written a
// machine at a time, as the traces are read.
#include <cstdio>

#include "tracer/report/exit_meaning.h"
#include "tracer/report/report_format.h"
#include "tracer/summary/renderers.h"

namespace {

std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Line(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + Field(fields[i]);
    return out + "\r\n";
}

std::string Seconds(float seconds) {
    if (seconds < 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(seconds));
    return text;
}

// The exit code's meaning and the dialogs' titles of the item, from the run.
void ItemFacts(const RunReport* report, int number, std::string& meaning, std::string& dialogs) {
    if (!report || number < 1 || number > int(report->items.size())) return;
    const ItemReport& item = report->items[number - 1];
    meaning = TellingExit(item).meaning;
    for (int d : item.dialogs) {
        const std::string title = Utf8FromBytes(report->trace->dialogs[d].title, report->codePage);
        if (dialogs.find(title) == std::string::npos) dialogs += (dialogs.empty() ? "" : " | ") + title;
    }
}

}  // namespace

std::string SummaryCsvHeader() {
    return Line({"computer", "windows", "machine_outcome", "machine_seconds", "item", "command_line", "verdict",
                 "seconds", "exit_code", "exit_meaning", "vain_minute", "dialog_titles", "trace", "report",
                 "error"});
}

std::string SummaryCsvRows(const Fleet& fleet, const MachineRow& machine, const RunReport* report) {
    const std::string seconds = machine.seconds ? Seconds(float(*machine.seconds)) : "";
    const std::vector<std::string> head = {machine.computer, machine.windows, MachineOutcomeName(machine.outcome),
                                           seconds};
    const std::vector<std::string> tail = {machine.trace, machine.report, machine.error};
    std::string out;
    if (machine.cells.empty()) {
        std::vector<std::string> fields = head;
        fields.insert(fields.end(), {"", "", "", "", "", "", "", ""});
        fields.insert(fields.end(), tail.begin(), tail.end());
        return Line(fields);
    }
    for (const Cell& cell : machine.cells) {
        const ItemTally& item = fleet.items[cell.column];
        std::string meaning, dialogs;
        ItemFacts(report, cell.number, meaning, dialogs);
        std::vector<std::string> fields = head;
        fields.insert(fields.end(),
                      {std::to_string(cell.number), Utf8FromBytes(item.commandLine, item.codePage),
                       VerdictName(cell.verdict), Seconds(cell.seconds),
                       cell.exitCode ? std::to_string(*cell.exitCode) : "", meaning, cell.vainMinute ? "yes" : "no",
                       dialogs});
        fields.insert(fields.end(), tail.begin(), tail.end());
        out += Line(fields);
    }
    return out;
}
