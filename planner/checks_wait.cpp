// An item run through installwait (companion/wait_command.h): installwait
// starts the command after its options, with the variables it knows
// expanded, and hands the item over to installseq with a hidden window of
// class InstallShield_Win titled from the list's Titles (or --title) while the
// command runs. The command is checked as any Path is, in the words of the
// command installwait runs; the item is followed to the end of the command
// when installseq's search matches that window's title.
#include <algorithm>

#include "companion/ascii_case.h"
#include "companion/command_line.h"
#include "planner/checks.h"
#include "planner/environment.h"

const char SuggestedInstallwait[] = "C:\\sysprep\\installwait.exe";

std::string CheckedCommand::Subject() const {
    const std::string n = std::to_string(item.number);
    if (shell) return "Item " + n + " runs cmd, whose command";
    return wait ? "Item " + n + " runs installwait, whose command" : "Item " + n;
}

std::string CheckedCommand::Written() const {
    if (shell) return "The command cmd runs in " + Key();
    return wait ? "The command installwait runs in " + Key() : Key();
}

std::string CheckedCommand::Key() const { return "Path" + std::to_string(item.number); }

const char* CheckedCommand::Starter() const { return wait ? "installwait" : "installseq"; }

std::string CheckedCommand::FixPrefix() const { return Key() + "=" + prefix; }

std::optional<PlanFix> CheckedCommand::PathFix(const std::string& command) const {
    if (!exact) return std::nullopt;
    return PlanFix{Key(), ValueToWrite(prefix + command), ""};
}

std::string CheckedCommand::NothingStarts() const {
    if (!wait) return "nothing is started and the item costs only its pause";
    const bool handedOver = wait->handsOver && WindowTitleMatches(wait->windowTitle, item.title);
    return std::string("installwait starts nothing (it ends with the error of the start), and the "
                       "item costs ") +
           (handedOver ? "only its pause and half a second"
                       : "its pause and a minute of searching");
}

std::string CheckedCommand::UnresolvedIn(const std::string& text) const {
    if (!wait) return "";
    std::size_t first = std::string::npos;
    std::string name;
    for (const std::string& unknown : wait->unknownVariables) {
        const std::string written = "%" + unknown + "%";
        const std::size_t at = text.find(written);
        if (at < first) {
            first = at;
            name = written;
        }
    }
    return name;
}

CheckedCommand ItemCommand(const PlannedItem& item) {
    return CheckedCommand{item, item.path, nullptr, nullptr, "", true};
}

CheckedCommand WrappedCommand(const PlannedItem& item, const WaitPlan& wait) {
    return CheckedCommand{item, wait.expanded, &wait, nullptr, item.path.substr(0, wait.commandAt),
                          wait.expanded == wait.command};
}

bool IsInstallwait(const StartedProgram& started) {
    return started.starts != Starts::No &&
           LowerAscii(FileNameOf(started.program)) == WaitProgramName;
}

namespace {

std::string Number(const PlannedItem& item) { return std::to_string(item.number); }

// What installwait makes of its arguments; false, with the warning given,
// when it starts nothing.
bool ReadOptions(const CheckContext& context, const PlannedItem& item, WaitPlan& wait,
                 WaitOptions& options) {
    const std::string arguments = item.path.substr(std::min(item.argumentsAt, item.path.size()));
    std::string error;
    const std::string start = "Item " + Number(item) + " runs installwait";
    const std::string costs = ", so the item costs its pause and a minute of searching";
    if (!ReadWaitOptions(arguments, options, error)) {
        wait.notRunning = error;
        context.Warn(item.number, "installwait-usage",
                     start + ", which cannot read its command line: " + error +
                         "; installwait then starts nothing and ends at once with exit code " +
                         std::to_string(WaitExitBadUsage) + costs + "; fix Path" + Number(item) +
                         ".");
        return false;
    }
    if (options.help || options.version) {
        const char* option = options.help ? "--help" : "--version";
        const std::string shows = options.help ? "usage" : "version";
        wait.notRunning = std::string(option) + " shows its " + shows;
        context.Warn(item.number, "installwait-usage",
                     start + " with " + option + ": it shows its " + shows +
                         ", starts nothing and ends" +
                         costs + "; leave out " + option + ".");
        return false;
    }
    return true;
}

// The command with the variables installwait expands; the names it would
// look up that are not known here are kept.
void Expand(const CheckContext& context, WaitPlan& wait) {
    const VariableLookup known =
        context.input.variables
            ? context.input.variables
            : RunEnvironment(context.input.bits, context.image ? context.image->windows64 : true);
    std::vector<std::string>& unknown = wait.unknownVariables;
    const auto lookup = [&](const std::string& name, std::string& value) {
        if (known(name, value)) return true;
        if (std::find(unknown.begin(), unknown.end(), name) == unknown.end())
            unknown.push_back(name);
        return false;
    };
    wait.expanded = ExpandVariables(wait.command, lookup);
}

// A window installwait holds that installseq's search does not take for the
// item's: installseq gives up after a minute while the command may still
// run. A Title with upper-case letters is title-uppercase's.
void WarnTitleMismatch(const CheckContext& context, const PlannedItem& item,
                       const WaitPlan& wait) {
    if (!wait.handsOver || HasUpperAscii(item.title) ||
        WindowTitleMatches(wait.windowTitle, item.title))
        return;
    const std::string n = Number(item);
    const std::string consequence =
        ": installseq does not find the window, searches a minute in vain and goes on, even "
        "while the command still runs; ";
    if (wait.titleGiven)
        context.Warn(item.number, "installwait-title-mismatch",
                     "installwait hands item " + n + " over under the window title " +
                         Quote(wait.windowTitle) + " (its --title), which does not hold Title" +
                         n + " " + Quote(item.title) + " once folded to lower case" +
                         consequence + "give --title a text that holds " + Quote(item.title) +
                         ", or leave --title out (installwait then takes the title from the "
                         "list).");
    else
        context.Warn(item.number, "installwait-title-mismatch",
                     "installwait hands item " + n + " over under the window title " +
                         Quote(wait.windowTitle) + ", made of the Titles of the items with this "
                         "Path, which leaves out Title" + n + " " + Quote(item.title) +
                         " (a window title holds 127 characters)" + consequence +
                         "give those items shorter Titles, or tell them apart with --title.");
}

}  // namespace

void CheckWait(const CheckContext& context, PlannedItem& item) {
    item.wait.emplace();
    WaitPlan& wait = *item.wait;
    wait.launcher = item;
    WaitOptions options;
    if (!ReadOptions(context, item, wait, options)) return;  // the program stays installwait
    wait.runs = true;
    wait.command = options.command;
    wait.commandAt = item.path.size() - options.command.size();
    wait.timeLimitSeconds = options.timeLimitSeconds;
    wait.titleGiven = options.titleGiven;
    if (options.titleGiven) {
        wait.handsOver = true;
        wait.windowTitle = options.title;
    } else {
        // installwait's command line is the Path as installseq gets it.
        wait.handsOver = HandOffTitle(context.input.list, item.path, wait.windowTitle);
    }
    Expand(context, wait);

    StartedProgram wrapped;
    const CheckedCommand command = WrappedCommand(item, wait);
    CheckProgram(context, command, wrapped);
    CheckInstaller(context, command, wrapped);
    CheckShell(context, command, wrapped);
    WarnTitleMismatch(context, item, wait);
    // The item's program is the command's, which starts only if installwait does.
    static_cast<StartedProgram&>(item) = wrapped;
    if (wait.launcher.starts == Starts::NotChecked && item.starts == Starts::Yes)
        item.starts = Starts::NotChecked;
}

FollowUp FollowUpOf(const CheckContext& context, const PlannedItem& item) {
    if (item.wait) {
        // installwait that cannot read its command line shows no window. A
        // command it cannot start is handed over all the same, so that
        // installseq goes on at once.
        if (!item.wait->runs) return FollowUp::NoWindow;
        return item.wait->handsOver && WindowTitleMatches(item.wait->windowTitle, item.title)
                   ? FollowUp::Installwait
                   : FollowUp::TitleNeverMatches;
    }
    if (item.starts == Starts::No) return FollowUp::None;
    if (item.showsNoInstallerWindow) return FollowUp::NoWindow;
    // The Title as read holds any comment written after it, which no window
    // title has.
    const ListKey* title = FindKey(context.listSection, "Title" + Number(item));
    if (HasUpperAscii(item.title) ||
        (title && InlineCommentAt(ReadValue(title->value)) != std::string::npos))
        return FollowUp::TitleNeverMatches;
    return FollowUp::NotKnown;
}
