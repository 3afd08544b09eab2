#include <cstdio>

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
    out += "\nestimated time beyond the installers' own work: " + Seconds(plan.estimatedSeconds) +
           " s\n  (the pauses, 0.5 s for each item that starts, 60 s for each title that never "
           "matches)\n";
    return out;
}
