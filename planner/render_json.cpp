#include "companion/json_text.h"
#include "planner/render.h"

namespace {

using Json = nlohmann::ordered_json;

Json Bytes(const std::string& text) { return Json(JsonBytes(text)); }

// The program, or null when the command line names none.
Json ProgramOf(const StartedProgram& item) {
    return item.program.empty() ? Json(nullptr) : Bytes(item.program);
}

// Whether it starts: true, false, or null when that could not be checked.
Json StartsOf(const PlannedItem& item) {
    return item.starts == Starts::NotChecked ? Json(nullptr) : Json(item.starts == Starts::Yes);
}

// The installer engine: null where it was not told (no --root, or the
// program is not in the image).
Json EngineOf(const PlannedItem& item) {
    return item.engineSource == EngineSource::None ? Json(nullptr)
                                                   : Json(EngineName(item.engine));
}

// An item run through installwait: installwait's program, the command it
// runs as written and expanded, the title of the window it hands the item
// over with, its time limit; null for any other item. The command and the
// title are null where installwait starts nothing.
Json WaitOf(const PlannedItem& item) {
    if (!item.wait) return Json(nullptr);
    const WaitPlan& wait = *item.wait;
    Json out;
    out["program"] = ProgramOf(wait.launcher);
    out["command"] = wait.runs ? Bytes(wait.command) : Json(nullptr);
    out["expanded"] = wait.runs ? Bytes(wait.expanded) : Json(nullptr);
    out["title"] = wait.runs && wait.handsOver ? Bytes(wait.windowTitle) : Json(nullptr);
    out["time_limit"] = wait.timeLimitSeconds > 0 ? Json(wait.timeLimitSeconds) : Json(nullptr);
    return out;
}

// "followed" (through installwait's window), "vain-minute", or null where it
// is not known or nothing is searched for.
Json FollowUpOf(const PlannedItem& item) {
    if (item.followUp == FollowUp::Installwait) return Json("followed");
    return SearchesInVain(item.followUp) ? Json("vain-minute") : Json(nullptr);
}

// A warning or a note: its item (null: the whole file), code and message.
Json Finding(const PlanWarning& finding) {
    Json entry;
    entry["item"] = finding.item ? Json(finding.item) : Json(nullptr);
    entry["code"] = Bytes(finding.code);
    entry["message"] = Bytes(finding.message);
    return entry;
}

}  // namespace

std::string PlanJson(const Plan& plan) {
    Json out;
    out["language_key"] = Bytes(plan.languageKey);
    out["language_key_origin"] = Bytes(plan.keyOrigin);
    out["language_tag"] = Bytes(plan.tag);
    out["section"] = Bytes(plan.section);
    out["num"] = plan.num;
    out["items"] = Json::array();
    for (const PlannedItem& item : plan.items) {
        Json entry;
        entry["number"] = item.number;
        entry["path"] = Bytes(item.path);
        entry["title"] = Bytes(item.title);
        entry["time"] = item.time;
        entry["program"] = ProgramOf(item);
        entry["starts"] = StartsOf(item);
        entry["engine"] = EngineOf(item);
        // Only for an InstallShield setup whose kind its file tells.
        if (item.engineSource != EngineSource::None && InstallShieldKindName(item.engineKind))
            entry["engine_kind"] = InstallShieldKindName(item.engineKind);
        entry["quiet_line"] = item.quietLine.empty() ? Json(nullptr) : Bytes(item.quietLine);
        entry["installwait"] = WaitOf(item);
        entry["follow_up"] = FollowUpOf(item);
        out["items"].push_back(entry);
    }
    out["warnings"] = Json::array();
    for (const PlanWarning& w : plan.warnings) {
        Json entry = Finding(w);
        if (w.fix)
            entry["fix"] = {{"key", Bytes(w.fix->key)},
                            {"value", Bytes(w.fix->value)},
                            {"comment_line", w.fix->commentLine.empty()
                                                 ? Json(nullptr)
                                                 : Bytes(w.fix->commentLine)}};
        out["warnings"].push_back(entry);
    }
    out["notes"] = Json::array();
    for (const PlanWarning& note : plan.notes) out["notes"].push_back(Finding(note));
    out["estimated_seconds"] = plan.estimatedSeconds;  // whole half seconds
    return JsonLine(out) + "\n";
}
