// report.json: one object, its keys in a fixed order; times in seconds from
// the start of the trace, rounded to the millisecond; null for what was not seen.
#include "companion/json_text.h"
#include "tracer/report/renderers.h"
#include "tracer/report/report_format.h"

namespace {

using Json = nlohmann::ordered_json;

Json Seconds(const Time& value) { return value ? Json(RoundSeconds(*value)) : Json(nullptr); }

template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json Bytes(const std::string& bytes) { return Json(JsonBytes(bytes).get<std::string>()); }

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
    out["outcome"] = follow.outcome == Outcome::Unknown ? Json(nullptr) : Json(OutcomeName(follow.outcome));
    out["search_seconds"] = Seconds(follow.searchSeconds);
    out["window_title"] = follow.window >= 0 ? Bytes(follow.windowTitle) : Json(nullptr);
    out["installer_pid"] = OrNull(follow.installerPid);
    const bool followed = follow.outcome == Outcome::Followed;
    out["installer_end"] = followed ? EndOf(trace, follow.installer) : Json(nullptr);
    out["installer_exit_code"] = followed ? ExitCodeOf(trace, follow.installer) : Json(nullptr);
    out["candidates"] = Json::array();
    for (const Candidate& candidate : follow.candidates)
        out["candidates"].push_back(
            Json{{"title", Bytes(candidate.title)}, {"reason", Bytes(candidate.reason)}});
    return out;
}

Json ItemJson(const Trace& trace, const ItemReport& item) {
    Json out;
    out["number"] = item.number;
    out["path"] = Bytes(item.path);
    out["title"] = Bytes(item.title);
    out["time"] = item.time;
    out["started"] = OrNull(item.started);
    out["pid"] = item.process >= 0 ? Json(trace.processes[item.process].pid) : Json(nullptr);
    out["start"] = StartOf(trace, item.process);
    out["end"] = EndOf(trace, item.process);
    out["exit_code"] = ExitCodeOf(trace, item.process);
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
    return out;
}

}  // namespace

std::string RenderJson(const RunReport& report) {
    const Trace& trace = *report.trace;
    Json out;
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
    out["items"] = Json::array();
    for (const ItemReport& item : report.items) out["items"].push_back(ItemJson(trace, item));
    out["totals"] = Json{{"wall_seconds", Seconds(report.totals.wall)},
                         {"installers_seconds", RoundSeconds(report.totals.installers)},
                         {"vain_search_seconds", RoundSeconds(report.totals.vainSearch)},
                         {"pause_seconds", RoundSeconds(report.totals.pauses)},
                         {"other_seconds", Seconds(report.totals.other)}};
    out["warnings"] = Json::array();
    for (const Warning& warning : report.warnings)
        out["warnings"].push_back(Json{{"item", warning.item ? Json(warning.item) : Json(nullptr)},
                                       {"code", warning.code},
                                       {"message", Bytes(warning.message)}});
    // ASCII only, whatever the values hold, like the trace.
    return out.dump(2, ' ', true) + "\n";
}
