// report.json: one object, its keys in a fixed order; times in seconds from
// the start of the trace, rounded to the millisecond; null for what was not seen.
#include "companion/json_text.h"
#include "tracer/report/renderers.h"
#include "tracer/report/report_format.h"
#include "tracer/report/report_words.h"

namespace {

using Json = nlohmann::ordered_json;

// A missing Time becomes null, and a present one becomes a number rounded by RoundSeconds to the
// millisecond, e.g. 12.34567 becomes 12.346.
Json Seconds(const Time& value) { return value ? Json(RoundSeconds(*value)) : Json(nullptr); }

// Any optional becomes its value or null, so an unseen field keeps its key with a null value
// instead of being left out.
template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Trace bytes are turned into a JSON string by JsonBytes and taken out as a plain string value.
Json Bytes(const std::string& bytes) { return Json(JsonBytes(bytes).get<std::string>()); }

// This and the next two helpers take an index into trace.processes, with -1 for none. They give
// null for -1 or for a field the process lacks.
Json StartOf(const Trace& trace, int process) {
    return process >= 0 ? Seconds(trace.processes[process].start) : Json(nullptr);
}
Json EndOf(const Trace& trace, int process) {
    return process >= 0 ? Seconds(trace.processes[process].end) : Json(nullptr);
}
Json ExitCodeOf(const Trace& trace, int process) {
    return process >= 0 ? OrNull(trace.processes[process].exitCode) : Json(nullptr);
}

Json FollowUpJson(const Trace& trace, const FollowUp& follow) {
    Json out;
    // The outcome is null when unknown; the installer's end and exit code below are given only for
    // a Followed outcome and are null for any other.
    out["outcome"] = follow.outcome == Outcome::Unknown ? Json(nullptr) : Json(OutcomeName(follow.outcome));
    out["search_seconds"] = Seconds(follow.searchSeconds);
    // The title is written only when a window was found, that is, when its index is 0 or above.
    out["window_title"] = follow.window >= 0 ? Bytes(follow.windowTitle) : Json(nullptr);
    out["installer_pid"] = OrNull(follow.installerPid);
    const bool followed = follow.outcome == Outcome::Followed;
    out["installer_end"] = followed ? EndOf(trace, follow.installer) : Json(nullptr);
    out["installer_exit_code"] = followed ? ExitCodeOf(trace, follow.installer) : Json(nullptr);
    // candidates is always an array, empty when there were none.
    out["candidates"] = Json::array();
    for (const Candidate& candidate : follow.candidates)
        out["candidates"].push_back(
            Json{{"title", Bytes(candidate.title)}, {"reason", Bytes(candidate.reason)}});
    return out;
}

// Each of name, version and publisher is null when the values lack it.
Json ValuesJson(const SoftwareValues& values) {
    const auto text = [](const std::optional<std::string>& value) { return value ? Bytes(*value) : Json(nullptr); };
    return Json{{"name", text(values.name)}, {"version", text(values.version)}, {"publisher", text(values.publisher)}};
}

Json SoftwareJson(const SoftwareChanges& software) {
    const auto list = [](const std::vector<SoftwareEntry>& entries, bool changed) {
        Json out = Json::array();
        for (const SoftwareEntry& entry : entries) {
            Json one = ValuesJson(entry.values);
            one["view"] = entry.view;
            one["key"] = Bytes(entry.key);
            // Only changed entries carry a "was" object, built from entry.was.
            if (changed) one["was"] = ValuesJson(entry.was);
            out.push_back(one);
        }
        return out;
    };
    return Json{{"added", list(software.added, false)},
                {"changed", list(software.changed, true)},
                {"removed", list(software.removed, false)}};
}

// Null unless there is both an exit code and words for it; a code with no known meaning gives
// null, not an empty string.
Json Meaning(const ExitReport& exit) { return exit.code && !exit.meaning.empty() ? Bytes(exit.meaning) : Json(nullptr); }

// One object for each dialog the item lists, looked up by index in trace.dialogs, with its texts
// and buttons as arrays in their stored order.
Json DialogsJson(const Trace& trace, const ItemReport& item) {
    Json out = Json::array();
    for (int d : item.dialogs) {
        const TracedDialog& dialog = trace.dialogs[d];
        Json texts = Json::array(), buttons = Json::array();
        for (const std::string& text : dialog.texts) texts.push_back(Bytes(text));
        for (const std::string& button : dialog.buttons) buttons.push_back(Bytes(button));
        out.push_back(Json{{"pid", dialog.pid},
                           {"title", Bytes(dialog.title)},
                           {"texts", texts},
                           {"buttons", buttons},
                           {"first", Seconds(dialog.since)},
                           {"last", Seconds(dialog.until)}});
    }
    return out;
}

Json WaitJson(const Trace& trace, const ItemReport& item) {
    // An item without installwait gets null for the whole key.
    if (!item.wait) return Json(nullptr);
    const WaitItem& wait = *item.wait;
    const auto pid = [&](int p) { return p >= 0 ? Json(trace.processes[p].pid) : Json(nullptr); };
    // Each pid is null when its process index is below 0.
    return Json{{"launcher_pid", pid(wait.launcher)},
                {"launcher_exit_code", ExitCodeOf(trace, wait.launcher)},
                {"hand_off_pid", pid(wait.handOff)},
                {"hand_off_end", EndOf(trace, wait.handOff)},
                {"hand_off_exit_code", ExitCodeOf(trace, wait.handOff)},
                {"command_pid", pid(wait.command)}};
}

// The keys appear in the order written here, which ordered_json keeps in the output.
Json ItemJson(const RunReport& report, const ItemReport& item) {
    const Trace& trace = *report.trace;
    Json out;
    out["number"] = item.number;
    out["path"] = Bytes(item.path);
    out["title"] = Bytes(item.title);
    out["time"] = item.time;
    out["started"] = OrNull(item.started);
    // An installwait item's own process is its command's, and its exit code
    // the command's (installwait's own processes are under "installwait").
    const int own = item.wait ? item.wait->command : item.process;
    out["pid"] = own >= 0 ? Json(trace.processes[own].pid) : Json(nullptr);
    out["start"] = StartOf(trace, own);
    out["end"] = EndOf(trace, own);
    // For an installwait item the exit code comes from item.own; for any other item it comes from
    // the item's process, null when none was seen.
    out["exit_code"] = item.wait ? OrNull(item.own.code) : ExitCodeOf(trace, item.process);
    out["follow_up"] = FollowUpJson(trace, item.followUp);
    out["pause_seconds"] = Seconds(item.pauseSeconds);
    out["seconds"] = Seconds(item.seconds);
    out["windows"] = Json::array();
    for (const ItemWindow& window : item.windows)
        out["windows"].push_back(Json{{"class", Bytes(window.className)},
                                      {"title", Bytes(window.title)},
                                      {"pid", OrNull(window.pid)},
                                      {"first", Seconds(window.first)},
                                      {"last", Seconds(window.last)}});
    out["verdict"] = VerdictName(item.verdict);
    out["software"] = SoftwareJson(item.software);
    out["exit_meaning"] = Meaning(item.own);
    out["installer_exit_meaning"] = Meaning(item.installer);
    out["dialogs"] = DialogsJson(trace, item);
    out["installwait"] = WaitJson(trace, item);
    return out;
}

}  // namespace

// Writes the run's keys with an empty items array, dumps that, then splices each item's JSON in as
// text.
std::string RenderJson(const RunReport& report) {
    const Trace& trace = *report.trace;
    Json out;
    // The machine and the run, where the trace names them (newer traces): the
    // computer's name is Unicode text, the rest code page bytes.
    const TraceHeader& header = trace.header;
    // Written as it is, not through Bytes, since it is already Unicode text; the Windows version
    // below is likewise passed as is.
    if (header.computer) out["computer"] = *header.computer;
    if (header.windowsVersion || header.windowsProduct)
        out["windows"] = Json{{"version", header.windowsVersion ? Json(*header.windowsVersion) : Json(nullptr)},
                              {"product", header.windowsProduct ? Bytes(*header.windowsProduct) : Json(nullptr)}};
    if (header.run) out["run"] = Bytes(*header.run);
    out["complete"] = report.complete;
    out["wall_seconds"] = Seconds(report.totals.wall);
    out["sequencer_exit_code"] = OrNull(trace.sequencerExitCode);
    out["language_key"] = Bytes(report.list.source.LanguageKey);
    out["section"] = Bytes(report.list.source.ListSection);
    out["imports"] = Json::array();
    for (const ImportReport& import : report.imports)
        out["imports"].push_back(Json{{"command_line", import.commandLine},
                                      {"start", StartOf(trace, import.process)},
                                      {"end", EndOf(trace, import.process)},
                                      {"exit_code", ExitCodeOf(trace, import.process)}});
    out["items"] = Json::array();  // written below, one item at a time
    // Installers, vain search and pauses are always numbers, while wall and other may be null.
    out["totals"] = Json{{"wall_seconds", Seconds(report.totals.wall)},
                         {"installers_seconds", RoundSeconds(report.totals.installers)},
                         {"vain_search_seconds", RoundSeconds(report.totals.vainSearch)},
                         {"pause_seconds", RoundSeconds(report.totals.pauses)},
                         {"other_seconds", Seconds(report.totals.other)}};
    // Null when the trace recorded no restart state, so an unrecorded state differs from a
    // recorded "not pending".
    out["restart_pending"] = trace.header.restartRecorded ? OrNull(trace.header.restartPending) : Json(nullptr);
    out["software_watched"] = report.softwareWatched;
    out["software_outside_items"] = SoftwareJson(report.outsideItems);
    out["warnings"] = Json::array();
    for (const Warning& warning : report.warnings)
        out["warnings"].push_back(Json{{"item", warning.item ? Json(warning.item) : Json(nullptr)},
                                       {"code", warning.code},
                                       {"message", Bytes(warning.message)}});
    // ASCII only, whatever the values hold, like the trace.
    std::string text = out.dump(2, ' ', true);
    text += "\n";
    // With no items the placeholder stays, and the file holds "items": [].
    if (report.items.empty()) return text;
    // The items go in where their empty list is, each made and written on its
    // own: a long trace's items hold many windows, which are never all held
    // as JSON values at once. The key "items" with its quotes is there once:
    // quotes within a value are escaped.
    const std::string empty = "\"items\": []";
    // A dump with indent 2 writes an empty array as "items": [] on one line, which is the text
    // searched for here.
    const size_t at = text.find(empty);
    std::string items = "\"items\": [\n";
    // Each item, dumped at indent 0, starts with 4 spaces, and 4 more follow every newline inside
    // it: its depth as an element of the top-level array. So "{\n  "number": 1\n}" becomes "
    // {\n      "number": 1\n    }".
    for (size_t i = 0; i < report.items.size(); ++i) {
        const std::string item = ItemJson(report, report.items[i]).dump(2, ' ', true);
        items += "    ";
        for (char c : item) {
            items += c;
            if (c == '\n') items += "    ";
        }
        // Items are separated by commas, and the last is followed by the closing bracket at the
        // key's 2-space indent.
        items += i + 1 < report.items.size() ? ",\n" : "\n  ]";
    }
    // Replaces the placeholder found above; at is found here because the object always holds the
    // empty items key.
    text.replace(at, empty.size(), items);
    return text;
}
