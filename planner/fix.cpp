#include "planner/fix.h"

#include <set>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "companion/wait_command.h"
#include "planner/checks.h"
#include "planner/image.h"
#include "planner/list_edit.h"
#include "planner/list_file.h"

namespace {

// One edit of a change, and what the summary says it does.
struct Edit {
    PlanFix fix;
    std::string what;  // "lower-cased"
};

// A change: edits made together or not at all (installwait before a Path,
// and its Title lower-cased so that installwait can hand the item over).
struct Change {
    std::vector<Edit> edits;
};

EditPlace PlaceOf(const ListPlan& planned, const FixSettings& settings) {
    const InstallListSource& source = planned.input.source;
    return EditPlace{source.TagTooLong ? "" : std::string(source.ListSection), settings.codePage};
}

// A key's value as the profile functions give it, however long; empty when
// the key is not there.
std::string ValueRead(const ListPlan& planned, const EditPlace& place, const std::string& key) {
    std::string written;
    return WrittenValue(planned.input.data, place, key, written) ? ReadValue(written) : "";
}

std::string WhatFixes(const PlanWarning& warning) {
    if (!warning.fix->commentLine.empty()) return "comment moved to its own line";
    if (warning.code == "quotes-stripped") return "quotes put where the reading keeps them";
    if (warning.code == "path-unquoted-spaces") return "program path put in quotes";
    if (warning.code == "quotes-hold-arguments") return "quote closed after the program path";
    if (warning.code == "shell-command") return "run through cmd /c";
    if (warning.code == "title-uppercase") return "lower-cased";
    return warning.code + " mended";
}

// What a quiet line adds to the command it stands for.
std::string SwitchesAdded(const std::string& command, const std::string& quiet) {
    if (quiet.size() > command.size() && quiet.compare(0, command.size(), command) == 0)
        return "added " + Trimmed(quiet.substr(command.size()));
    return "silent switches added";
}

// The changes a plan offers, in the order they are tried: the warnings'
// fixes, the quiet lines, installwait before an item that costs the vain
// minute. Items that would take installwait when none is known go to
// `withoutInstallwait`; Paths already cut by the reading to `cut`.
std::vector<Change> ChangesOf(const ListPlan& planned, const FixSettings& settings,
                              std::vector<std::string>& withoutInstallwait,
                              std::vector<std::string>& cut) {
    const EditPlace place = PlaceOf(planned, settings);
    std::vector<Change> changes;
    for (const PlanWarning& warning : planned.plan.warnings)
        if (warning.fix) changes.push_back(Change{{Edit{*warning.fix, WhatFixes(warning)}}});
    for (const PlannedItem& item : planned.plan.items) {
        const std::string n = std::to_string(item.number), pathKey = "Path" + n;
        const std::string full = ValueRead(planned, place, pathKey);
        // The quiet line is the whole Path (installwait and its options
        // included) with the switches added.
        const std::string& quiet = item.quietLine;
        if (!quiet.empty() && full != item.path)
            cut.push_back(pathKey);
        else if (!quiet.empty())
            changes.push_back(Change{{Edit{PlanFix{pathKey, ValueToWrite(quiet), ""},
                                           SwitchesAdded(item.path, quiet)}}});
        if (item.wait || !item.showsNoInstallerWindow || item.followUp != FollowUp::NoWindow)
            continue;
        if (settings.installwait.empty()) {
            withoutInstallwait.push_back(pathKey);
            continue;
        }
        Change change{{Edit{PlanFix{pathKey, ValueToWrite(settings.installwait + " " + full), ""},
                            "run through installwait"}}};
        const std::string titleKey = "Title" + n;
        const std::string title = ValueRead(planned, place, titleKey);
        if (HasUpperAscii(title))
            change.edits.push_back(
                Edit{PlanFix{titleKey, ValueToWrite(LowerAscii(title)), ""}, "lower-cased"});
        changes.push_back(change);
    }
    return changes;
}

// "item:code" of each warning.
std::set<std::string> CodesOf(const Plan& plan) {
    std::set<std::string> codes;
    for (const PlanWarning& warning : plan.warnings)
        codes.insert(std::to_string(warning.item) + ":" + warning.code);
    return codes;
}

bool IsPathKey(const std::string& key) {
    return ItemKeyNumber(key) > 0 && LowerAscii(key).compare(0, 4, "path") == 0;
}

// A round's state: the text as changed so far, and its plan.
struct Round {
    std::string data;
    ListPlan planned;
    std::set<std::string> keysChanged;  // folded names
    std::vector<std::string> made, notMade;
};

std::string NotMade(const Edit& edit, const std::string& why) {
    return edit.fix.key + ": not changed (" + edit.what + "): " + why;
}

// Makes the change in the round's text when every edit of it can be made and
// the plan of the result warns of nothing new; false with `why` (for the
// summary) when it is left out, or with `reason` when no plan can be made.
bool MakeChange(Round& round, const Change& change, const ListPlanner& planner,
                const FixSettings& settings, std::string& why, std::string& reason) {
    const EditPlace place = PlaceOf(round.planned, settings);
    std::string text = round.data;
    std::vector<const Edit*> made;
    for (const Edit& edit : change.edits) {
        std::string written, edited, failure;
        const bool present = WrittenValue(text, place, edit.fix.key, written);
        if (present && written == edit.fix.value && edit.fix.commentLine.empty()) continue;
        const std::size_t before = ReadValue(written).size(),
                          after = ReadValue(edit.fix.value).size();
        if (IsPathKey(edit.fix.key) && after > std::size_t(PathCapacity) && after > before) {
            why =
                NotMade(edit, "it would be " + std::to_string(after) + " characters, beyond the " +
                                  std::to_string(PathCapacity) + " installseq reads");
            return false;
        }
        if (!EditList(text, place, edit.fix, edited, failure)) {
            why = NotMade(edit, failure);
            return false;
        }
        text = edited;
        made.push_back(&edit);
    }
    if (made.empty()) return false;
    ListPlan next;
    if (!planner(text, next, reason)) return false;
    const std::set<std::string> was = CodesOf(round.planned.plan);
    for (const std::string& code : CodesOf(next.plan)) {
        if (was.count(code)) continue;
        why = NotMade(*made.front(), "the list would then get the warning " +
                                         code.substr(code.find(':') + 1));
        return false;
    }
    round.data = text;
    round.planned = next;
    for (const Edit* edit : made) round.made.push_back(edit->fix.key + ": " + edit->what);
    return true;
}

// Tries every change the round's plan offers, at most one per key; false
// with the reason when no plan can be made.
bool RunRound(Round& round, const ListPlanner& planner, const FixSettings& settings,
              std::vector<std::string>& notes, std::string& reason) {
    std::vector<std::string> withoutInstallwait, cut;
    const std::vector<Change> changes = ChangesOf(round.planned, settings, withoutInstallwait, cut);
    for (const Change& change : changes) {
        bool taken = false;
        for (const Edit& edit : change.edits)
            taken = taken || round.keysChanged.count(FoldedName(edit.fix.key));
        if (taken) continue;
        std::string why;
        if (MakeChange(round, change, planner, settings, why, reason)) {
            for (const Edit& edit : change.edits)
                round.keysChanged.insert(FoldedName(edit.fix.key));
        } else if (!reason.empty()) {
            return false;
        } else if (!why.empty()) {
            round.notMade.push_back(why);
        }
    }
    notes.clear();
    const auto keys = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    if (!withoutInstallwait.empty())
        notes.push_back(keys(withoutInstallwait) + ": not run through installwait, which would "
                        "spare the minute of searching: " +
                        (settings.noInstallwait.empty()
                             ? std::string("no installwait is known (give --installwait PATH, "
                                           "or --root with C:\\sysprep\\installwait.exe in "
                                           "the image)")
                             : settings.noInstallwait));
    if (!cut.empty())
        notes.push_back(keys(cut) + ": no silent switches added: the Path is already beyond " +
                        std::to_string(PathCapacity) + " characters");
    return true;
}

}  // namespace

bool FixList(const std::string& data, const ListPlanner& planner, const FixSettings& settings,
             FixedList& fixed, std::string& reason) {
    fixed = FixedList();
    Round round;
    round.data = data;
    reason.clear();
    if (!planner(data, round.planned, reason)) return false;
    // Each round plans the text its changes left; the last one changes nothing,
    // and what it leaves out is what the summary says.
    for (int number = 1;; ++number) {
        round.keysChanged.clear();
        round.made.clear();
        round.notMade.clear();
        if (!RunRound(round, planner, settings, fixed.notes, reason)) return false;
        fixed.changes.insert(fixed.changes.end(), round.made.begin(), round.made.end());
        if (round.made.empty()) break;
        fixed.rounds = number;
        if (number > MaxFixRounds) {
            reason = "the changes do not settle after " + std::to_string(MaxFixRounds) +
                     " rounds (a fault of installplan): nothing is written";
            return false;
        }
    }
    fixed.notMade = round.notMade;
    fixed.data = round.data;
    return true;
}

std::string FixSummary(const FixedList& fixed) {
    std::string text;
    for (const std::string& line : fixed.changes) text += line + "\n";
    for (const std::string& line : fixed.notMade) text += line + "\n";
    for (const std::string& line : fixed.notes) text += line + "\n";
    const std::size_t made = fixed.changes.size(), left = fixed.notMade.size();
    text += (made ? std::to_string(made) + (made == 1 ? " change" : " changes") : "no change") +
            " made" + (left ? ", " + std::to_string(left) + " left out" : "") + "\n";
    return text;
}

std::string InstallwaitInImage(const std::string& root, int bits, unsigned codePage,
                               std::string& why) {
    const Image image = OpenImage(root, bits, codePage);
    const ProgramLookup lookup = LookUpProgram(image, SuggestedInstallwait);
    if (lookup.result == ProgramLookup::Found) return SuggestedInstallwait;
    why = std::string("the image has no ") + SuggestedInstallwait +
          " (give --installwait PATH to name it)";
    return "";
}

std::string InstallwaitNamed(const std::string& windowsPath, std::string& why) {
    if (LowerAscii(FileNameOf(windowsPath)) != WaitProgramName) {
        why = "--installwait names installwait's program, " + std::string(WaitProgramName) +
              " (installplan knows an installwait item by that name), not " + windowsPath;
        return "";
    }
    if (windowsPath.find_first_of("\"\r\n") != std::string::npos) {
        why = "--installwait takes a Windows path without quotes";
        return "";
    }
    return windowsPath.find_first_of(" \t") == std::string::npos ? windowsPath
                                                                : "\"" + windowsPath + "\"";
}
