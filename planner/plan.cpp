/*
 * Builds the Plan for one install list. It copies the reading installseq would make, scans the
 * file's text and opens the image when a root is given. It then runs the checks over the whole
 * file and over each item in turn, summing the time the run adds. The checks write their findings
 * straight into the plan's warnings and notes through the shared context.
 */
#include "planner/plan.h"

#include <memory>

#include "planner/checks.h"
#include "tracking/installer_window.h"


std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Strips only spaces and tabs, from both ends: " a b\t" gives "a b", and a text of blanks only
// gives an empty string.
std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

namespace {

// The whole search that finds nothing: FollowUpMaxPolls searches, each after
// FollowUpPollMs, in half seconds.
const long long SearchHalfSeconds = FollowUpMaxPolls * FollowUpPollMs / 500;

// What the run adds beyond the installers' own work, in half seconds: each
// pause, half a second for each item that starts (the first search), and a
// minute of searching for each item whose search is in vain.
long long HalfSecondsOf(const PlannedItem& item) {
    // A pause of zero or less adds nothing; a pause of 5 s adds 10 half seconds.
    long long half = item.time > 0 ? 2LL * item.time : 0;
    switch (item.followUp) {
        case FollowUp::None:
            break;
        case FollowUp::NotKnown:
            // Here only an InstallShield engine escapes the minute, and it still costs the half
            // second of the first search.
            half += MinuteUnlessInstallShield(item) ? 1 + SearchHalfSeconds : 1;
            break;
        case FollowUp::Installwait:
            half += 1;
            break;
        case FollowUp::NoWindow:
        case FollowUp::TitleNeverMatches:
            half += 1 + SearchHalfSeconds;
            break;
    }
    return half;
}

}  // namespace

Plan MakePlan(const PlanInput& input) {
    Plan plan;
    plan.languageKey = input.source.LanguageKey;
    plan.keyOrigin = input.keyOrigin;
    plan.tag = input.source.LanguageTag;
    plan.section = input.source.ListSection;
    plan.num = input.list.Num;

    const ListFile file = ScanListFile(input.data);
    std::unique_ptr<Image> image;
    // Without a root the context gets a null image. The unique_ptr keeps the image alive until
    // every check below is done.
    if (!input.root.empty())
        image.reset(new Image(OpenImage(input.root, input.bits, input.codePage)));
    const ListSection* tagSection = FindSection(file, TagSection);
    // With a tag too long for installseq there is no list section, so the checks get null.
    const ListSection* listSection =
        input.source.TagTooLong ? nullptr : FindSection(file, input.source.ListSection);
    // The context refers to the plan's warning and note vectors, so every check below appends to
    // this plan.
    const CheckContext context{input,       file,          tagSection, listSection,
                               image.get(), plan.warnings, plan.notes};

    CheckFileText(context);
    CheckList(context);
    long long halfSeconds = 0;
    for (int n = 1; n <= ItemCount(input.list); ++n) {
        const InstallItem& read = input.list.Items[n - 1];
        PlannedItem item;
        item.number = n;
        item.path = read.Path;
        item.title = read.Title;
        item.time = read.Time;
        CheckProgram(context, ItemCommand(item), item);
        if (IsInstallwait(item)) CheckWait(context, item);
        else {
            const CheckedCommand command = ItemCommand(item);
            CheckInstaller(context, command, item);
            CheckShell(context, command, item);
        }
        // The follow-up is set before HalfSecondsOf, which chooses by it whether the minute is
        // added.
        item.followUp = FollowUpOf(context, item);
        CheckItemValues(context, item);
        halfSeconds += HalfSecondsOf(item);
        plan.items.push_back(item);
    }
    // Summing whole half seconds keeps the total exact: 121 half seconds give 60.5 s.
    plan.estimatedSeconds = halfSeconds / 2.0;
    return plan;
}
