// What the reports say each item did, from traces of runs played here: which
// items started (also when one between them could not), what each follow-up
// found or why it gave up, and the warnings.
#include <gtest/gtest.h>

#include "trace_builder.h"
#include "tracer/report/run_report.h"

namespace {

using namespace tracetest;

std::vector<json> Started(const json& report) {
    std::vector<json> started;
    for (const json& item : report["items"]) started.push_back(item["started"]);
    return started;
}

// ---- which items started ----

struct StartCase {
    const char* name;
    std::vector<FakeItem> items;
};

FakeItem Item(const std::string& path, int time, bool starts, const std::string& title = "",
              const std::string& window = "") {
    FakeItem item;
    item.path = path;
    item.time = time;
    item.starts = starts;
    item.title = title.empty() ? "setup" : title;
    item.windowTitle = window;
    return item;
}

const char Same[] = "C:\\setup\\setup.exe /s";

std::vector<StartCase> StartCases() {
    FakeItem batch = Item("C:\\setup\\prepare.bat", 0, true);
    batch.image = "C:\\windows\\system32\\cmd.exe";
    // The item's own regedit comes between the two imports.
    FakeItem regedit = Item("regedit /s c:\\sysprep\\extra.reg", 0, true);
    regedit.image = "C:\\windows\\regedit.exe";
    FakeItem spaced = Item("C:\\Program Files\\Acme\\setup.exe /s", 0, true);
    spaced.image = "C:\\Program Files\\Acme\\setup.exe";
    return {
        // The same program three times: only the 5 s pause of the item that
        // could not start tells which one it was.
        {"same program, pause tells", {Item(Same, 0, true, "alpha", "Alpha Setup"),
                                       Item(Same, 5, false, "beta", "Beta Setup"),
                                       Item(Same, 0, true, "gamma", "Gamma Setup")}},
        // No pauses: the third item's window would not match the second's
        // Title, so that follow-up would have searched a minute.
        {"same program, titles tell", {Item(Same, 0, true, "alpha", "Alpha Setup"),
                                       Item(Same, 0, false, "beta", "Beta Setup"),
                                       Item(Same, 0, true, "gamma", "Gamma Setup")}},
        {"different programs", {Item("C:\\a\\a.exe", 0, true), Item("C:\\b\\b.exe", 0, false),
                                Item("C:\\c\\c.exe", 0, true)}},
        {"first fails", {Item(Same, 3, false, "alpha", "Alpha Setup"),
                         Item(Same, 0, true, "beta", "Beta Setup"),
                         Item(Same, 0, true, "gamma", "Gamma Setup")}},
        {"last fails", {Item(Same, 0, true, "alpha", "Alpha Setup"),
                        Item(Same, 0, true, "beta", "Beta Setup"),
                        Item(Same, 7, false, "gamma", "Gamma Setup")}},
        {"two in a row fail", {Item(Same, 0, true, "alpha", "Alpha Setup"),
                               Item(Same, 2, false, "beta", "Beta Setup"),
                               Item(Same, 4, false, "delta", "Delta Setup"),
                               Item(Same, 0, true, "gamma", "Gamma Setup")}},
        {"none starts", {Item(Same, 1, false), Item(Same, 2, false)}},
        {"batch file through cmd.exe", {batch, Item("C:\\b\\b.exe", 0, false), Item("C:\\c\\c.exe", 1, true)}},
        {"an item that is the registry editor",
         {Item("C:\\a\\a.exe", 0, true), regedit, Item("C:\\b\\b.exe", 0, false)}},
        {"unquoted path with spaces", {Item("C:\\b\\b.exe", 0, false), spaced}},
    };
}

TEST(ItemStarts, ProcessesGoToTheItemsThatStarted) {
    for (const StartCase& c : StartCases()) {
        SCOPED_TRACE(c.name);
        const PlayedRun run = PlayRun(c.items);
        const Made made = Make(run.trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        const json& items = made.report["items"];
        ASSERT_EQ(items.size(), c.items.size());
        int failed = 0;
        for (size_t i = 0; i < c.items.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            EXPECT_EQ(items[i]["started"], c.items[i].starts);
            if (c.items[i].starts) {
                EXPECT_EQ(items[i]["pid"], *run.itemPids[i]);
                EXPECT_NE(items[i]["follow_up"]["outcome"], "none");
            } else {
                ++failed;
                EXPECT_TRUE(items[i]["pid"].is_null());
                EXPECT_TRUE(items[i]["start"].is_null());
                EXPECT_TRUE(items[i]["exit_code"].is_null());
                EXPECT_EQ(items[i]["follow_up"]["outcome"], "none");
                EXPECT_EQ(items[i]["pause_seconds"], std::max(0, c.items[i].time));
            }
        }
        EXPECT_EQ(int(WarningsOf(made.report, "start-failed").size()), failed);
        // The imports are the first and the last processes the run started.
        EXPECT_EQ(made.report["imports"][0]["start"], 0.04);
        EXPECT_NEAR(made.report["imports"][1]["start"].get<double>(), run.end - 0.01, 0.001);
        EXPECT_TRUE(made.report["complete"]);
    }
}

TEST(ItemStarts, SnapshotsCannotTellAnItemThatDidNotStart) {
    const PlayedRun run = PlayRun({Item("C:\\a\\a.exe", 0, true, "alpha", "Alpha Setup"),
                                   Item("C:\\b\\b.exe", 0, false), Item("C:\\c\\c.exe", 0, true)},
                                  "snapshots");
    const Made made = Make(run.trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(Started(made.report), (std::vector<json>{true, nullptr, true}));
    ASSERT_EQ(WarningsOf(made.report, "no-job").size(), 1u);
    EXPECT_NE(WarningsOf(made.report, "no-job")[0].second.find("in a job already"), std::string::npos);
}

// Seen under Wine: snapshots missed the first import and the second item's
// short-lived launcher. The first launcher's window also fits the second item
// on time alone (its search would have found the second installer's window),
// but that window is no descendant's of it: the launcher is the first item's.
TEST(ItemStarts, SnapshotsThatMissTheNextLauncherKeepTheSeenOneWithItsItem) {
    TraceBuilder trace(InstallListText({{"C:\\sysprep\\setup.exe g1", "acme g1", 0},
                                        {"C:\\sysprep\\setup.exe g2", "acme g2", 0}}));
    trace.Watch("snapshots", "asked for with --snapshots").Sequencer(0.013, 292);
    trace.Start(0.291, 316, 292, "C:\\sysprep\\setup.exe").End(1.123, 316);
    trace.Start(0.295, 324, 316, "C:\\sysprep\\setup.exe").End(3.171, 324);
    trace.Window(0.295, "0x1003c", "InstallShield_Win", "Acme G1 Setup", 324, false).Gone(3.377, "0x1003c");
    trace.Window(3.628, "0x60030", "InstallShield_Win", "Acme G2 Setup", 340, false).Gone(4.913, "0x60030");
    trace.Start(4.913, 348, 292, "C:\\windows\\regedit.exe").End(5.161, 348);
    trace.SequencerEnd(4.915, 292).TraceEnd(5.166);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(Started(made.report), (std::vector<json>{true, nullptr}));
    EXPECT_EQ(made.report["items"][0]["pid"], 316);
    EXPECT_EQ(made.report["items"][0]["follow_up"]["installer_pid"], 324);
}

TEST(ItemStarts, ASequencerEndedFromOutsideNeverCameToTheItemsAfter) {
    TraceBuilder trace(InstallListText({{"C:\\a\\a.exe", "alpha", 0}, {"C:\\b\\b.exe", "beta", 0},
                                        {"C:\\c\\c.exe", "gamma", 0}}));
    trace.Watch("job").Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    trace.Start(0.05, 408, 400, "C:\\a\\a.exe").End(1.0, 408);
    // Killed 20 s into item 1's search.
    trace.SequencerEnd(21.0, 400, 1).TraceEnd(21.01);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(Started(made.report), (std::vector<json>{true, nullptr, nullptr}));
    EXPECT_TRUE(made.report["items"][0]["follow_up"]["outcome"].is_null());
    EXPECT_TRUE(WarningsOf(made.report, "start-failed").empty());
    const auto codes = WarningsOf(made.report, "exit-code");
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_TRUE(codes[0].first.is_null());
    EXPECT_NE(codes[0].second.find("installseq ended with exit code 1"), std::string::npos);
}

// Two items whose programs have one name in two folders: the first is not
// there (its start fails, and it pauses 0 s), so the one process seen is
// the second's, which its folder tells.
TEST(ItemStarts, AProgramOfTheSameNameInAnotherFolderIsAnotherItemsProgram) {
    const struct {
        const char* first;
        const char* second;
        const char* image;
        const char* folder;  // the sequencer's current folder
    } cases[] = {
        {"C:\\setup\\a\\setup.exe /s", "C:\\setup\\b\\setup.exe /s", "C:\\setup\\b\\setup.exe", "C:\\tools"},
        {"\"C:\\Setup Files\\A\\setup.exe\"", "\"C:\\Setup Files\\B\\setup.exe\"",
         "C:\\SETUP FILES\\b\\SETUP.EXE", "C:\\tools"},
        // Relative to the folder installseq runs in.
        {"a\\setup.exe", "b\\setup.exe", "C:\\sysprep\\b\\setup.exe", "C:\\sysprep"},
        // A 32-bit installseq's System32 is SysWOW64.
        {"C:\\Windows\\System32\\acme\\setup.exe", "C:\\Windows\\System32\\beta\\setup.exe",
         "C:\\Windows\\SysWOW64\\beta\\setup.exe", "C:\\tools"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        TraceBuilder trace(InstallListText({{c.first, "alpha", 0}, {c.second, "beta", 0}}));
        trace.Header("current_directory", c.folder);
        trace.Watch("job").Sequencer(0.03, 400);
        trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
        trace.Start(0.05, 408, 400, c.image).End(1.0, 408);
        trace.Start(0.5, 412, 408, "C:\\setup\\installer.exe").End(5.0, 412);
        trace.Window(1.2, "0x100", "InstallShield_Win", "Beta Setup", 412).Gone(4.9, "0x100");
        trace.Start(5.01, 420, 400, "C:\\windows\\regedit.exe").End(5.3, 420);
        trace.SequencerEnd(5.02, 400).TraceEnd(5.31);
        const Made made = Make(trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        EXPECT_EQ(Started(made.report), (std::vector<json>{false, true}));
        EXPECT_EQ(made.report["items"][1]["pid"], 408);
        EXPECT_EQ(made.report["items"][1]["follow_up"]["outcome"], "followed");
    }
}

// Processes whose parent could not be told, any number of them, leave the
// sequencer's own children in: here 70 of them while item 1 runs, some of
// item 2's program.
TEST(ItemStarts, ManyProcessesOfUnknownParentLeaveTheSequencersChildrenIn) {
    TraceBuilder trace(InstallListText({{"C:\\a\\a.exe", "alpha", 0}, {"C:\\b\\b.exe", "beta", 0}}));
    trace.Watch("job").Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    trace.Start(0.05, 408, 400, "C:\\a\\a.exe").End(1.0, 408);
    trace.Start(0.5, 412, 408, "C:\\a\\installer.exe").End(9.0, 412);
    trace.Window(1.2, "0x100", "InstallShield_Win", "Alpha Setup", 412).Gone(8.9, "0x100");
    for (unsigned i = 0; i < 70; ++i)
        trace.Start(2.0 + i * 0.01, 1000 + 4 * i, std::nullopt,
                    i % 2 ? "C:\\b\\b.exe" : "C:\\windows\\system32\\svchost.exe")
            .End(2.005 + i * 0.01, 1000 + 4 * i);
    trace.Start(9.01, 420, 400, "C:\\b\\b.exe").End(9.5, 420);
    trace.Start(9.1, 424, 420, "C:\\b\\installer.exe").End(12.0, 424);
    trace.Window(9.3, "0x200", "InstallShield_Win", "Beta Setup", 424).Gone(11.9, "0x200");
    trace.Start(12.01, 430, 400, "C:\\windows\\regedit.exe").End(12.3, 430);
    trace.SequencerEnd(12.02, 400).TraceEnd(12.31);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(Started(made.report), (std::vector<json>{true, true}));
    EXPECT_EQ(made.report["items"][1]["pid"], 420);
    EXPECT_TRUE(WarningsOf(made.report, "start-failed").empty());
}

// ---- follow-up outcomes ----

// A run with one item (process 408, ended at 1.0 s, so searches at 1.5, 2.0,
// ... 60.5 s) and these windows; the run goes on at next.
TraceBuilder OneItem(const std::string& title, int time = 0) {
    TraceBuilder trace(InstallListText({{"C:\\setup\\acme.exe /s", title, time}}));
    trace.Watch("job").Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    trace.Start(0.05, 408, 400, "C:\\setup\\acme.exe").End(1.0, 408);
    return trace;
}

void Finish(TraceBuilder& trace, double next) {
    trace.Start(next, 480, 400, "C:\\windows\\regedit.exe").End(next + 0.3, 480);
    trace.SequencerEnd(next + 0.01, 400).TraceEnd(trace.Latest() + 0.01);
}

TEST(FollowUp, GivingUpListsEachWindowUpAndWhyItDidNotMatch) {
    TraceBuilder trace = OneItem("acme tools");
    trace.Window(0.25, "0x100", "InstallShield_Win", "Acme Tools Setup", 412).Gone(1.25, "0x100");
    trace.Window(2.0, "0x200", "InstallShield_Win", "Other Product Setup", 416).Gone(30, "0x200");
    trace.Window(10.8, "0x300", "InstallShield_Win", "ACME TOOLS", 420).Gone(10.95, "0x300");
    trace.Window(3.0, "0x400", "#32770", "acme tools error", 424).Gone(5, "0x400");
    trace.Window(62.0, "0x500", "InstallShield_Win", "Late Setup", 428).Gone(62.5, "0x500");
    Finish(trace, 61.3);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const json& follow = made.report["items"][0]["follow_up"];
    EXPECT_EQ(follow["outcome"], "gave-up");
    EXPECT_NEAR(follow["search_seconds"].get<double>(), 60.3, 0.001);
    EXPECT_TRUE(follow["window_title"].is_null());
    EXPECT_TRUE(follow["installer_pid"].is_null());
    // Only windows of the class, only those up during the search.
    ASSERT_EQ(follow["candidates"].size(), 3u);
    const struct {
        const char* title;
        const char* reason;
    } expected[] = {{"Acme Tools Setup", "before the first search"},
                    {"Other Product Setup", "\"acme tools\" is not in the title folded to lower case, \"other product setup\""},
                    {"ACME TOOLS", "up only from 10.80 s to 10.95 s, gone before the next search"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(follow["candidates"][i]["title"], expected[i].title);
        EXPECT_NE(follow["candidates"][i]["reason"].get<std::string>().find(expected[i].reason),
                  std::string::npos)
            << follow["candidates"][i]["reason"];
    }
    const auto vain = WarningsOf(made.report, "vain-search");
    ASSERT_EQ(vain.size(), 1u);
    EXPECT_EQ(vain[0].first, 1);
    EXPECT_NEAR(made.report["totals"]["vain_search_seconds"].get<double>(), 60.3, 0.001);
}

TEST(FollowUp, AnUpperCaseTitleIsNamedAsTheReason) {
    TraceBuilder trace = OneItem("Acme Tools");
    trace.Window(0.5, "0x100", "InstallShield_Win", "Acme Tools Setup", 412).Gone(40, "0x100");
    trace.Start(0.9, 412, 408, "C:\\setup\\installer.exe").End(40.1, 412);
    Finish(trace, 61.3);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const json& follow = made.report["items"][0]["follow_up"];
    EXPECT_EQ(follow["outcome"], "gave-up");
    ASSERT_EQ(follow["candidates"].size(), 1u);
    EXPECT_NE(follow["candidates"][0]["reason"].get<std::string>().find("upper-case"), std::string::npos);
    EXPECT_NE(WarningsOf(made.report, "vain-search")[0].second.find("write it \"acme tools\""),
              std::string::npos);
}

struct OutcomeCase {
    const char* name;
    std::optional<unsigned> windowPid;
    double installerEnd;  // the window's process
    double next;          // when the run went on
    const char* outcome;
    json installerPid;
    json installerEnd_;
};

TEST(FollowUp, OutcomeFollowsTheWindowAndWhenTheRunWentOn) {
    const OutcomeCase cases[] = {
        {"followed until its process ended", 412u, 9.0, 9.01, "followed", 412, 9.0},
        // Windows gave no owner for the window: nothing to wait for.
        {"window without owner", std::nullopt, 9.0, 2.55, "not-found-owner", nullptr, nullptr},
        // The run went on at once while the window's process ran on: it
        // could not be opened.
        {"process not opened", 412u, 9.0, 2.52, "not-found-owner", 412, nullptr},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBuilder trace = OneItem("acme");
        trace.Start(0.5, 412, 408, "C:\\setup\\installer.exe").End(c.installerEnd, 412);
        trace.Window(2.3, "0x100", "InstallShield_Win", "Acme Setup", c.windowPid).Gone(c.installerEnd - 0.1, "0x100");
        Finish(trace, c.next);
        const Made made = Make(trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        const json& follow = made.report["items"][0]["follow_up"];
        EXPECT_EQ(follow["outcome"], c.outcome);
        EXPECT_EQ(follow["search_seconds"], 1.5);  // the third search, at 2.5 s
        EXPECT_EQ(follow["window_title"], "Acme Setup");
        EXPECT_EQ(follow["installer_pid"], c.installerPid);
        EXPECT_EQ(follow["installer_end"], c.installerEnd_);
    }
}

TEST(FollowUp, ASearchThatEndedEarlyFoundAWindowTheWatchingMissed) {
    TraceBuilder trace = OneItem("acme");
    Finish(trace, 4.0);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const json& follow = made.report["items"][0]["follow_up"];
    EXPECT_EQ(follow["outcome"], "followed");
    EXPECT_EQ(follow["search_seconds"], 3.0);
    EXPECT_TRUE(follow["window_title"].is_null());
    EXPECT_TRUE(WarningsOf(made.report, "vain-search").empty());
}

// On a loaded machine a search of many windows is slow, so the searches come
// further apart than 500 ms: what the run did next tells the outcome, not a
// minute counted on the clock.
TEST(FollowUp, WhatTheRunDidNextDecidesIt) {
    const struct {
        const char* name;
        double shown, gone;   // the matching window
        double installerEnd;  // its process
        double next;          // when the run went on
        const char* outcome;
        double search;        // search_seconds
        double vain;          // totals.vain_search_seconds
    } cases[] = {
        // The window came up after 120 searches on the clock, and the run
        // went on as its process ended: it was found and followed.
        {"found after more than a minute", 70.0, 94.9, 95.0, 95.01, "followed", 69.0, 0},
        // The window was up for seconds, its process ended, and the run went
        // on only 91 s after the launcher: the searches missed it.
        {"missed although it was up", 3.0, 6.0, 6.05, 92.0, "gave-up", 91.0, 91.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBuilder trace = OneItem("acme");
        trace.Start(0.5, 412, 408, "C:\\setup\\installer.exe").End(c.installerEnd, 412);
        trace.Window(c.shown, "0x100", "InstallShield_Win", "Acme Setup", 412).Gone(c.gone, "0x100");
        Finish(trace, c.next);
        const Made made = Make(trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        const json& follow = made.report["items"][0]["follow_up"];
        EXPECT_EQ(follow["outcome"], c.outcome);
        EXPECT_NEAR(follow["search_seconds"].get<double>(), c.search, 0.001);
        EXPECT_NEAR(made.report["totals"]["vain_search_seconds"].get<double>(), c.vain, 0.001);
        EXPECT_EQ(WarningsOf(made.report, "vain-search").size(), c.vain > 0 ? 1u : 0u);
        if (c.vain > 0) {
            // The lost time is a vain search, not "other".
            EXPECT_LT(made.report["totals"]["other_seconds"].get<double>(), 1.0);
            ASSERT_EQ(follow["candidates"].size(), 1u);
            EXPECT_NE(follow["candidates"][0]["reason"].get<std::string>().find("the searches missed it"),
                      std::string::npos);
        }
    }
}

// Where the trace ends before the run went on, the outcome comes from the
// windows alone, and the report says so.
TEST(FollowUp, WhereTheTraceCannotTellItSaysSo) {
    TraceBuilder trace = OneItem("acme");
    trace.Start(0.5, 412, 408, "C:\\setup\\installer.exe");
    trace.Window(2.3, "0x100", "InstallShield_Win", "Acme Setup", 412);
    trace.Start(5.0, 416, 412, "C:\\setup\\helper.exe");  // the last line: the trace is cut
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const json& follow = made.report["items"][0]["follow_up"];
    EXPECT_EQ(follow["outcome"], "followed");
    EXPECT_EQ(follow["installer_pid"], 412);
    EXPECT_TRUE(follow["installer_end"].is_null());
    EXPECT_NE(made.reports.text.find("(from the windows alone: the trace does not show when the run went on)"),
              std::string::npos);
    EXPECT_EQ(made.report["items"][0]["verdict"], "cut");
}

// Two matching windows up at one search: installseq takes the first from the
// top of the Z order, the newer one, even where the older one's title came to
// match later.
TEST(FollowUp, OfTwoMatchingWindowsTheNewerIsFollowed) {
    for (const bool runWentOn : {true, false}) {
        SCOPED_TRACE(runWentOn ? "the run went on" : "the trace ends first");
        TraceBuilder trace = OneItem("acme");
        trace.Start(0.3, 412, 408, "C:\\setup\\installer.exe");
        trace.Window(0.5, "0x100", "InstallShield_Win", "Acme Preparing", 412);
        trace.Window(1.2, "0x200", "InstallShield_Win", "Acme Setup - Options", 412);
        trace.Retitle(1.22, "0x100", "Acme Setup");
        if (runWentOn) {
            trace.Gone(8.9, "0x100").Gone(8.9, "0x200").End(9.0, 412);
            Finish(trace, 9.01);
        } else {
            trace.Start(5.0, 416, 412, "C:\\setup\\helper.exe");  // the last line: the trace is cut
        }
        const Made made = Make(trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        const json& follow = made.report["items"][0]["follow_up"];
        EXPECT_EQ(follow["outcome"], "followed");
        EXPECT_EQ(follow["window_title"], "Acme Setup - Options");
    }
}

// ---- warnings ----

TEST(Warnings, AnInstallerTheFollowUpMissedOverlapsTheNextItem) {
    FakeItem msi = Item("C:\\a\\setup.exe", 0, true, "acme", "Acme Setup");
    msi.windowClass = "MsiDialogCloseClass";  // no InstallShield_Win window to follow
    msi.installerRuns = 90;
    const PlayedRun run = PlayRun({msi, Item("C:\\b\\b.exe", 0, true, "beta", "Beta Setup")});
    const Made made = Make(run.trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(made.report["items"][0]["follow_up"]["outcome"], "gave-up");
    EXPECT_EQ(made.report["items"][1]["follow_up"]["outcome"], "followed");
    const auto overlap = WarningsOf(made.report, "overlap");
    ASSERT_EQ(overlap.size(), 1u);
    EXPECT_EQ(overlap[0].first, 1);
    EXPECT_NE(overlap[0].second.find("pid " + std::to_string(*run.installerPids[0])), std::string::npos);
    EXPECT_NE(overlap[0].second.find("when item 2 started"), std::string::npos);
    const auto vain = WarningsOf(made.report, "vain-search");
    ASSERT_EQ(vain.size(), 1u);
    EXPECT_NE(vain[0].second.find("a window of class MsiDialogCloseClass titled \"Acme Setup\" was up, "
                                  "but installseq looks only for InstallShield_Win windows"),
              std::string::npos)
        << vain[0].second;
    // The HTML marks the overlap in the timeline.
    EXPECT_NE(made.reports.html.find("class=\"overlap\""), std::string::npos);
    EXPECT_NE(made.reports.html.find("class=\"vain\""), std::string::npos);
}

TEST(Warnings, NonZeroExitCodesOfItemsAndInstallers) {
    FakeItem launcher = Item("C:\\a\\a.exe", 0, true, "alpha", "Alpha Setup");
    launcher.exitCode = 3;
    FakeItem installer = Item("C:\\b\\b.exe", 0, true, "beta", "Beta Setup");
    installer.installerExit = 1603;
    FakeItem crashed = Item("C:\\c\\c.exe", 0, true, "gamma", "Gamma Setup");
    crashed.exitCode = 0xC0000005u;
    FakeItem restart = Item("C:\\d\\d.exe", 0, true, "delta", "Delta Setup");
    restart.installerExit = 3010;
    const PlayedRun run = PlayRun({launcher, installer, crashed, restart});
    const Made made = Make(run.trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const json& items = made.report["items"];
    EXPECT_EQ(items[0]["exit_code"], 3);
    EXPECT_EQ(items[1]["follow_up"]["installer_exit_code"], 1603);
    EXPECT_EQ(items[2]["exit_code"], 0xC0000005u);
    const auto codes = WarningsOf(made.report, "exit-code");
    ASSERT_EQ(codes.size(), 4u);
    const std::pair<int, const char*> expected[] = {{1, "its process pid"},
                                                    {2, "its installer pid"},
                                                    {3, "3221225477 (0xC0000005)"},
                                                    {4, "3010 (Windows Installer's code, passed on: success, but a "
                                                        "restart is required to finish)"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(codes[i].first, expected[i].first);
        EXPECT_NE(codes[i].second.find(expected[i].second), std::string::npos) << codes[i].second;
    }
}

TEST(Warnings, AnInstallerTheFollowUpMissedStillHasItsExitCodeChecked) {
    FakeItem msi = Item("C:\\a\\setup.exe", 0, true, "acme", "Acme Setup");
    msi.windowClass = "MsiDialogCloseClass";
    msi.installerExit = 1603;
    PlayedRun run = PlayRun({msi});
    // A check the launcher ran and waited for: its code is the launcher's business.
    run.trace.Start(0.051, 900, *run.itemPids[0], "C:\\a\\check.exe").End(0.06, 900, 1);
    const Made made = Make(run.trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const auto codes = WarningsOf(made.report, "exit-code");
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_NE(codes[0].second.find("pid " + std::to_string(*run.installerPids[0]) +
                                   " (installer.exe) ended with exit code 1603"),
              std::string::npos)
        << codes[0].second;
}

TEST(Warnings, ProcessesStillRunningAfterTheRunBelongToTheirItem) {
    PlayedRun run = PlayRun({Item("C:\\a\\a.exe", 0, true, "alpha", "Alpha Setup")});
    run.trace.Start(0.2, 700, *run.itemPids[0], "C:\\a\\updater.exe");
    run.trace.LeftRunning(run.end + 0.2, 700, "C:\\a\\updater.exe");
    const Made made = Make(run.trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const auto left = WarningsOf(made.report, "left-running");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, 1);
    EXPECT_NE(left[0].second.find("pid 700 (updater.exe)"), std::string::npos);
}

// ---- the processes and windows of an item ----

TEST(ItemProcesses, AnInstallersOwnChildrenBelongToItsItem) {
    PlayedRun run = PlayRun({Item("C:\\a\\a.exe", 0, true, "alpha", "Alpha Setup"),
                             Item("C:\\b\\b.exe", 0, true, "beta", "Beta Setup")});
    const unsigned installer = *run.installerPids[0];
    // msiexec under the installer, a dialog of it, a process that left the job
    // (found by its window), and one whose parent could not be told.
    run.trace.Start(0.5, 800, installer, "C:\\windows\\system32\\msiexec.exe").End(1.8, 800);
    run.trace.Window(1.0, "0x900", "#32770", "Acme needs .NET", 800).Gone(1.5, "0x900");
    run.trace.Start(1.1, 804, 800, "C:\\a\\helper.exe", true).End(1.9, 804);
    run.trace.Start(1.2, 808, std::nullopt, std::nullopt).End(1.3, 808);
    const Made made = Make(run.trace.Text());
    ASSERT_TRUE(made.ok) << made.error;

    Trace trace;
    std::string error;
    ASSERT_TRUE(ReadTrace(run.trace.Text(), trace, error)) << error;
    RunReport report;
    ASSERT_TRUE(AttributeRun(trace, report, error)) << error;
    for (size_t p = 0; p < trace.processes.size(); ++p) {
        const unsigned pid = trace.processes[p].pid;
        if (pid == 800 || pid == 804 || pid == 808 || pid == installer) {
            EXPECT_EQ(report.processItem[p], 1) << "pid " << pid;
        }
    }
    EXPECT_EQ(report.items[1].processes.size(), 2u);  // its own and its installer
    const json& windows = made.report["items"][0]["windows"];
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]["class"], "#32770");
    EXPECT_EQ(windows[1]["title"], "Acme needs .NET");
    EXPECT_EQ(windows[1]["pid"], 800);
    EXPECT_TRUE(WarningsOf(made.report, "overlap").empty());
}

// A pid announced twice for one process (by the job, then by its window) is
// one process; a pid announced for another process means the one before
// had ended. Neither leaves a process running for ever.
TEST(ItemProcesses, APidAnnouncedAgainLeavesNoProcessRunning) {
    PlayedRun run = PlayRun({Item("C:\\a\\a.exe", 0, true, "alpha", "Alpha Setup"),
                             Item("C:\\b\\b.exe", 0, true, "beta", "Beta Setup")});
    const unsigned installer = *run.installerPids[0];
    run.trace.Start(0.4, installer, *run.itemPids[0], "C:\\setup\\installer.exe", true);
    // A helper whose end was not seen; its pid goes to another process later.
    run.trace.Start(0.2, 700, installer, "C:\\a\\helper.exe");
    run.trace.Start(1.0, 700, std::nullopt, "C:\\windows\\system32\\svchost.exe").End(1.1, 700);
    const Made made = Make(run.trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_TRUE(WarningsOf(made.report, "overlap").empty());
    EXPECT_EQ(made.report["items"][0]["follow_up"]["installer_end"].is_number(), true);
    EXPECT_NE(made.reports.text.find("pid 700 (helper.exe), 0.20 s to 1.00 s, its end not seen"), std::string::npos)
        << made.reports.text;
}

// ---- the list, read as installseq reads it ----

TEST(InstallList, TheLocaleValueGivesTheKeyAsTheRunTookIt) {
    const struct {
        std::optional<std::string> locale;
        const char* key;
        const char* section;
    } cases[] = {
        {std::nullopt, "0409", "ENUPath"},
        {"00000407", "0407", "GERPath"},
        // 32 bytes with no zero byte fitted installseq's buffer: still its
        // fifth to eighth characters.
        {"ABCD0407" + std::string(24, 'x'), "0407", "GERPath"},
        {"0407", "", "Path"},
        {"00000411", "0411", "Path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale ? *c.locale : "null");
        TraceBuilder trace(InstallListText({{"C:\\a.exe", "a", 0}}) + "[GERPath]\r\nNum=0\r\n", c.locale);
        const Made made = Make(trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        EXPECT_EQ(made.report["language_key"], c.key);
        EXPECT_EQ(made.report["section"], c.section);
    }
}

}  // namespace
