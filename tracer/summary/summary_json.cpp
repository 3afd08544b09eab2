// summary.json: one object, keys in a fixed order; text from the machines'
// traces as report.json writes it (code page bytes, each as the character of
// the same number), the computers' names as Unicode text; ASCII only.
#include <cstdio>

#include "companion/json_text.h"
#include "tracer/report/report_format.h"
#include "tracer/summary/renderers.h"

namespace {

using Json = nlohmann::ordered_json;

// Trace text goes through JsonBytes, as in report.json, and is taken back as a plain string value.
Json Bytes(const std::string& bytes) { return Json(JsonBytes(bytes).get<std::string>()); }

// ensure_ascii escapes everything outside ASCII. Bytes that are not valid UTF-8 are replaced
// rather than thrown on. An indent of -1 puts the value on one line.
std::string Dump(const Json& value, int indent) {
    return value.dump(indent, ' ', true, Json::error_handler_t::replace);
}

// ordered_json keeps the keys in the order they are set here.
Json ItemJson(const Fleet& fleet, int column) {
    const ItemTally& item = fleet.items[column];
    Json out;
    out["command_line"] = Bytes(item.commandLine);
    out["occurrence"] = item.occurrence;
    out["machines"] = item.machines;
    out["installed"] = item.Count(Verdict::Installed);
    out["failed"] = item.Count(Verdict::Failed);
    out["not_started"] = item.Count(Verdict::NotStarted);
    Json failures = Json::array();
    for (const auto& failure : item.failures)
        failures.push_back(Json{{"exit_code", failure.first.code ? Json(*failure.first.code) : Json(nullptr)},
                                {"meaning", Bytes(failure.first.meaning)},
                                {"machines", failure.second}});
    out["failures"] = failures;
    out["restart_required"] = item.Count(Verdict::RestartRequired);
    out["restart_asked"] = item.restartRequired;
    out["vain_minute"] = item.vainMinute;
    out["dialog"] = item.dialog;
    Json titles = Json::array();
    for (const auto& title : item.dialogTitles)
        titles.push_back(Json{{"title", Bytes(title.first)}, {"machines", title.second}});
    out["dialog_titles"] = titles;
    out["cut"] = item.Count(Verdict::Cut);
    Json verdicts = Json::object();
    // Lists only the verdicts that have machines, keyed by VerdictName, from value 0 through
    // Unverified.
    for (int v = 0; v <= int(Verdict::Unverified); ++v)
        if (item.verdicts[v]) verdicts[VerdictName(Verdict(v))] = item.verdicts[v];
    out["verdicts"] = verdicts;
    const std::optional<Quantiles> q = QuantilesOf(item.seconds);
    // Null when there are no times; "machines" is the number of machines that have a time for the
    // item.
    out["seconds"] = q ? Json{{"median", RoundSeconds(q->median)}, {"p90", RoundSeconds(q->p90)},
                              {"max", RoundSeconds(q->max)}, {"machines", item.seconds.size()}}
                       : Json(nullptr);
    return out;
}

Json MachineJson(const Fleet& fleet, const MachineRow& machine) {
    Json out;
    out["computer"] = machine.computer;
    out["computer_named"] = machine.computerNamed;  // false: the folder's name stands for it
    out["windows"] = machine.windows.empty() ? Json(nullptr) : Json(machine.windows);
    out["outcome"] = MachineOutcomeName(machine.outcome);
    out["seconds"] = machine.seconds ? Json(RoundSeconds(*machine.seconds)) : Json(nullptr);
    if (machine.worst >= 0) {
        const Cell& cell = machine.cells[machine.worst];
        // "item" is the number in the machine's own list, while command_line comes from the
        // summary's column.
        out["worst_item"] = Json{{"item", cell.number},
                                 {"command_line", Bytes(fleet.items[cell.column].commandLine)},
                                 {"why", machine.worstWhy},
                                 {"seconds", cell.seconds >= 0 ? Json(RoundSeconds(cell.seconds)) : Json(nullptr)}};
    } else {
        out["worst_item"] = nullptr;
    }
    // Lists are numbered from 1 here; a negative list index means none and gives null.
    out["list"] = machine.list >= 0 ? Json(machine.list + 1) : Json(nullptr);
    out["report"] = machine.report.empty() ? Json(nullptr) : Json(machine.report);
    out["trace"] = machine.trace;
    // The key is present only when there is an error.
    if (!machine.error.empty()) out["error"] = machine.error;
    return out;
}

}  // namespace

// One machine as a single line ending in '\n', written to a side file as its trace is read.
std::string SummaryJsonMachine(const Fleet& fleet, const MachineRow& machine) {
    return Dump(MachineJson(fleet, machine), -1) + "\n";
}

bool WriteSummaryJson(std::FILE* out, const Fleet& fleet, std::FILE* machines) {
    Json head;
    head["summary"] = 1;
    head["machines"] = fleet.traces;
    head["complete"] = fleet.complete;
    head["cut"] = fleet.cut;
    head["failed"] = fleet.failed;
    head["ok"] = fleet.ok;
    head["unreadable"] = fleet.unreadableTraces;
    head["unlisted_folders"] = fleet.unlistedFolders;
    head["vain_search_seconds"] = RoundSeconds(fleet.vainSeconds);
    head["dialog_seconds"] = RoundSeconds(fleet.dialogSeconds);
    Json lists = Json::array();
    for (const ListVersion& list : fleet.lists) {
        Json lines = Json::array();
        for (int column : list.columns) lines.push_back(Bytes(fleet.items[column].commandLine));
        lists.push_back(Json{{"machines", list.machines}, {"command_lines", lines}});
    }
    head["lists"] = lists;
    Json items = Json::array();
    for (int column = 0; column < int(fleet.items.size()); ++column) items.push_back(ItemJson(fleet, column));
    head["items"] = items;
    // An empty array stands in for the machines until the head is dumped; the lines are spliced in
    // at its place.
    head["per_machine"] = Json::array();
    // The machines, a line each, where their empty list is: thousands of them
    // read better so, and they were written out as each trace was read.
    const std::string text = Dump(head, 2);
    const std::string empty = "\"per_machine\": []";
    // per_machine is the last key set, so the last match is the empty array. Quotes inside string
    // values are written escaped, so they cannot form this match.
    const size_t at = text.rfind(empty);
    const std::string before = text.substr(0, at) + "\"per_machine\": [";
    const std::string after = text.substr(at + empty.size()) + "\n";
    if (std::fputs(before.c_str(), out) < 0) return false;
    // Each machine's line ends in '\n'; the elements are separated by commas
    // and indented like the rest.
    if (std::fflush(machines) != 0 || std::fseek(machines, 0, SEEK_SET) != 0) return false;
    bool first = true, lineStart = true;
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, machines)) > 0;) {
        for (size_t i = 0; i < got; ++i) {
            if (lineStart) {
                // The separator is written only when the next line's first byte arrives, so no
                // comma follows the last element; four spaces matches the indent-2 dump at depth
                // 2.
                if (std::fputs(first ? "\n    " : ",\n    ", out) < 0) return false;
                first = lineStart = false;
            }
            // Each line's '\n' is dropped; the separator before the next element supplies the line
            // break.
            if (buffer[i] == '\n') lineStart = true;
            else if (std::fputc(buffer[i], out) == EOF) return false;
        }
    }
    if (std::ferror(machines)) return false;
    // With no machines this writes back "[]"; otherwise it closes the array on its own line at the
    // key's indent.
    return std::fputs(first ? "]" : "\n  ]", out) >= 0 && std::fputs(after.c_str(), out) >= 0;
}
