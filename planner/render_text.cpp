/*
 * Writes the plan as plain text: the list's reading, one block per item, the warnings and notes,
 * then the estimate. Several helpers return an empty string when they have nothing to say, and
 * PlanText then leaves out that labelled line, so an item shows only what was found out about it.
 * EstimateLines sorts the items into groups and writes one line for each group that is not empty.
 */
#include <cstdio>
#include <vector>

#include "planner/render.h"

namespace {

// One decimal is enough because the estimate is a whole number of half seconds: 60.5 prints as
// 60.5, and 60 as 60.0.
std::string Seconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// An item with no program prints (none); the remark follows in parentheses only when there is one.
std::string ProgramLine(const StartedProgram& started) {
    if (started.program.empty()) return "(none)";
    return started.program + (started.remark.empty() ? "" : " (" + started.remark + ")");
}

// installwait, and what it is told: the window it hands the item over with,
// its time limit, or why it starts nothing.
std::string WaitLines(const WaitPlan& wait) {
    std::string out = "  installwait   " + ProgramLine(wait.launcher) + "\n";
    // When installwait starts nothing, only the reason follows; the hand-off, time limit and
    // command lines are not written.
    if (!wait.runs) return out + "                starts nothing: " + wait.notRunning + "\n";
    // The title's source is shown only beside a hand-off; without one the line says why there is
    // none.
    const std::string from = wait.titleGiven ? " (--title)" : " (from the list's Titles)";
    out += "  hand-off      " +
           (wait.handsOver ? "a window titled " + Quoted(wait.windowTitle) + from
                           : "none: the Titles of the items with this Path have upper-case "
                             "letters") +
           "\n";
    if (wait.timeLimitSeconds > 0)
        out += "  time limit    " + std::to_string(wait.timeLimitSeconds) + " s\n";
    out += "  runs          " + wait.expanded + "\n";
    // The command as written is shown only when expanding variables changed it.
    if (wait.expanded != wait.command) out += "  written       " + wait.command + "\n";
    if (!wait.unknownVariables.empty()) {
        std::string names;
        // Names are joined as %A%, %B%: only the first has no comma before it.
        for (const std::string& name : wait.unknownVariables)
            names += (names.empty() ? "%" : ", %") + name + "%";
        out += "                (not known here, left as written: " + names + ")\n";
    }
    return out;
}

// What installseq's search after the item comes to, where it is known.
std::string FollowUpLine(const PlannedItem& item) {
    // An empty result, for None and for NotKnown when the engine is InstallShield, makes PlanText
    // leave the follow-up line out.
    switch (item.followUp) {
        case FollowUp::Installwait:
            return "followed to the end of the command through installwait's window";
        case FollowUp::NoWindow:
            return item.wait ? "a minute in vain: installwait runs nothing and hands nothing over"
                             : "a minute in vain: it shows no window of class InstallShield_Win";
        case FollowUp::TitleNeverMatches:
            if (!item.wait) return "a minute in vain: no window title can match the title";
            return item.wait->handsOver
                       ? "a minute in vain: installwait's window does not match the title"
                       : "a minute in vain: installwait cannot hand it over (the title has "
                         "upper-case letters)";
        case FollowUp::NotKnown:
            if (MinuteUnlessInstallShield(item))
                return "a minute, unless the program is an InstallShield setup whose window's "
                       "title holds the title";
            break;
        case FollowUp::None:
            break;
    }
    return "";
}

// Where the engine was told from, and an InstallShield setup's kind; empty
// when it was not told.
std::string EngineLine(const StartedProgram& item) {
    if (item.engineSource == EngineSource::None) return "";
    // Only the two InstallShield kinds add a phrase; any other kind adds nothing.
    std::string kind;
    if (item.engineKind == InstallShieldKind::InstallScript)
        kind = ", an InstallScript setup";
    else if (item.engineKind == InstallShieldKind::Msi)
        kind = ", a setup around a Windows Installer package";
    return std::string(EngineName(item.engine)) + kind +
           (item.engineSource == EngineSource::Command ? " (from the command: msiexec)"
                                                       : " (from the program's file)");
}

// "item 4", "items 2 and 4", "items 1, 2 and 4".
std::string ItemList(const std::vector<int>& numbers) {
    // Callers pass only lists that are not empty. One number takes the word item, more take items,
    // and only the last gap gets and.
    std::string list = numbers.size() == 1 ? "item " : "items ";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") +
                std::to_string(numbers[i]);
    return list;
}

// What the estimate holds, and what it cannot count.
std::string EstimateLines(const Plan& plan) {
    // Each item is grouped by its follow-up. An installwait item searched in vain goes to
    // notHandedOver, never to inVain, and an item waiting for a click goes to cutOff only when
    // installwait's time limit will end it.
    std::vector<int> inVain, notHandedOver, handedOver, waiting, cutOff, engineUnknown;
    for (const PlannedItem& item : plan.items) {
        if (item.wait && SearchesInVain(item.followUp)) notHandedOver.push_back(item.number);
        else if (item.followUp == FollowUp::NoWindow) inVain.push_back(item.number);
        if (MinuteUnlessInstallShield(item)) engineUnknown.push_back(item.number);
        if (item.followUp == FollowUp::Installwait) handedOver.push_back(item.number);
        // An item known not to start cannot wait for a click; one whose start was not checked is
        // still listed.
        if (item.waitsForAClick && item.starts != Starts::No)
            (item.wait && item.wait->timeLimitSeconds > 0 ? cutOff : waiting)
                .push_back(item.number);
    }
    std::string out = "\nestimated time beyond the installers' own work: " +
                      Seconds(plan.estimatedSeconds) +
                      " s\n  (the pauses, 0.5 s for each item that starts, and a minute of "
                      "searching for each title\n  that never matches and each installer that "
                      "shows no InstallShield_Win window, unless\n  installwait hands the item "
                      "over)\n";
    // Each group line counts 60 s per item.
    if (!inVain.empty())
        out += "  " + Seconds(60.0 * inVain.size()) + " s of it: the search after " +
               ItemList(inVain) + ", whose installer" + (inVain.size() == 1 ? " shows" : "s show") +
               " no such window\n";
    // The wording is singular or plural by the size of the group, here and in the lines that
    // follow.
    if (!engineUnknown.empty())
        out += "  " + Seconds(60.0 * engineUnknown.size()) + " s of it: the search after " +
               ItemList(engineUnknown) + ", whose program" +
               (engineUnknown.size() == 1 ? " is" : "s are") +
               " not known to show such a window (less if " +
               (engineUnknown.size() == 1 ? "it is an InstallShield setup" : "one is an InstallShield setup") +
               ")\n";
    if (!notHandedOver.empty())
        out += "  " + Seconds(60.0 * notHandedOver.size()) + " s of it: the search after " +
               ItemList(notHandedOver) + ", which installwait does not hand over\n";
    if (!handedOver.empty())
        out += "  no minute after " + ItemList(handedOver) +
               ": installwait hands " + (handedOver.size() == 1 ? "it" : "them") +
               " over to installseq\n";
    if (!waiting.empty())
        out += "  not counted: " + ItemList(waiting) + " wait" + (waiting.size() == 1 ? "s" : "") +
               " for a click, and the run with " + (waiting.size() == 1 ? "it" : "them") + "\n";
    if (!cutOff.empty())
        out += "  not counted: " + ItemList(cutOff) + " wait" + (cutOff.size() == 1 ? "s" : "") +
               " for a click until installwait's --time-limit ends " +
               (cutOff.size() == 1 ? "it" : "them") + "\n";
    return out;
}

std::string PauseLine(std::int32_t time) {
    // A negative pause shows as none with its value, so -1 gives none (-1), while zero gives 0 s.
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
        if (item.wait) out += WaitLines(*item.wait);
        out += "  program       " + ProgramLine(item) + "\n";
        const std::string engine = EngineLine(item);
        if (!engine.empty()) out += "  engine        " + engine + "\n";
        // The Path that makes the installer silent and restart-free.
        if (!item.quietLine.empty()) out += "  quiet line    " + item.quietLine + "\n";
        out += "  title         " + Quoted(item.title) + "\n";
        out += "  pause         " + PauseLine(item.time) + "\n";
        const std::string followUp = FollowUpLine(item);
        if (!followUp.empty()) out += "  follow-up     " + followUp + "\n";
    }
    out += "\n";
    // The count comes before the warnings, with an s unless there is exactly one: 1 warning, 3
    // warnings.
    if (plan.warnings.empty()) {
        out += "no warnings\n";
    } else {
        out += std::to_string(plan.warnings.size()) + " warning" +
               (plan.warnings.size() == 1 ? "" : "s") + ":\n";
        // A finding with item 0 is about the whole file and is labelled file.
        for (const PlanWarning& w : plan.warnings)
            out += "  " + (w.item ? "item " + std::to_string(w.item) : std::string("file")) +
                   "  " + w.code + ": " + w.message + "\n";
    }
    // Unlike the warnings, notes get no line at all when there are none.
    if (!plan.notes.empty()) {
        out += std::to_string(plan.notes.size()) + " note" + (plan.notes.size() == 1 ? "" : "s") +
               " (no warnings: the run is the same):\n";
        for (const PlanWarning& note : plan.notes)
            out += "  " + (note.item ? "item " + std::to_string(note.item) : std::string("file")) +
                   "  " + note.code + ": " + note.message + "\n";
    }
    // The estimate always comes last, after the warnings and notes.
    return out + EstimateLines(plan);
}
