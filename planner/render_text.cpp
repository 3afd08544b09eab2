#include <cstdio>
#include <vector>

#include "planner/render.h"

namespace {

std::string Seconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ProgramLine(const PlannedItem& item) {
    if (item.program.empty()) return "(none)";
    return item.program + (item.remark.empty() ? "" : " (" + item.remark + ")");
}

// Where the engine was told from; empty when it was not told.
std::string EngineLine(const PlannedItem& item) {
    if (item.engineSource == EngineSource::None) return "";
    return std::string(EngineName(item.engine)) +
           (item.engineSource == EngineSource::Command ? " (from the command: msiexec)"
                                                       : " (from the program's file)");
}

// "item 4", "items 2 and 4", "items 1, 2 and 4".
std::string ItemList(const std::vector<int>& numbers) {
    std::string list = numbers.size() == 1 ? "item " : "items ";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") +
                std::to_string(numbers[i]);
    return list;
}

// What the estimate holds, and what it cannot count.
std::string EstimateLines(const Plan& plan) {
    std::vector<int> inVain, waiting;
    for (const PlannedItem& item : plan.items) {
        if (item.searchedInVain && item.starts != Starts::No) inVain.push_back(item.number);
        if (item.waitsForAClick && item.starts != Starts::No) waiting.push_back(item.number);
    }
    std::string out = "\nestimated time beyond the installers' own work: " +
                      Seconds(plan.estimatedSeconds) +
                      " s\n  (the pauses, 0.5 s for each item that starts, and a minute of "
                      "searching for each title\n  that never matches and each installer that "
                      "shows no InstallShield_Win window)\n";
    if (!inVain.empty())
        out += "  " + Seconds(plan.searchedInVainSeconds) + " s of it: the search after " +
               ItemList(inVain) + ", whose installer" + (inVain.size() == 1 ? " shows" : "s show") +
               " no such window\n";
    if (!waiting.empty())
        out += "  not counted: " + ItemList(waiting) + " wait" + (waiting.size() == 1 ? "s" : "") +
               " for a click, and the run with " + (waiting.size() == 1 ? "it" : "them") + "\n";
    return out;
}

std::string PauseLine(std::int32_t time) {
    return time < 0 ? "none (" + std::to_string(time) + ")" : std::to_string(time) + " s";
}

}  // namespace

std::string PlanText(const Plan& plan) {
    std::string out;
    out += "language key  " + plan.languageKey + " (" + plan.keyOrigin + ")\n";
    out += "tag           " + Quoted(plan.tag) + "\n";
    out += "list section  [" + plan.section + "]\n";
    out += "Num           " + std::to_string(plan.num) + "\n";
    for (const PlannedItem& item : plan.items) {
        out += "\nitem " + std::to_string(item.number) + "\n";
        out += "  command line  " + item.path + "\n";
        out += "  program       " + ProgramLine(item) + "\n";
        const std::string engine = EngineLine(item);
        if (!engine.empty()) out += "  engine        " + engine + "\n";
        out += "  title         " + Quoted(item.title) + "\n";
        out += "  pause         " + PauseLine(item.time) + "\n";
    }
    out += "\n";
    if (plan.warnings.empty()) {
        out += "no warnings\n";
    } else {
        out += std::to_string(plan.warnings.size()) + " warning" +
               (plan.warnings.size() == 1 ? "" : "s") + ":\n";
        for (const PlanWarning& w : plan.warnings)
            out += "  " + (w.item ? "item " + std::to_string(w.item) : std::string("file")) +
                   "  " + w.code + ": " + w.message + "\n";
    }
    return out + EstimateLines(plan);
}
