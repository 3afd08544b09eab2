// How the run ended, from what the trace shows: installseq ended from outside
// in the middle of an item (whatever its exit code), processes that outlived
// it, and exit codes that were due but never came.
#include <gtest/gtest.h>

#include <regex>

#include "trace_builder.h"

namespace {

using namespace tracetest;

std::vector<json> Field(const json& report, const char* name) {
    std::vector<json> values;
    for (const json& item : report["items"]) values.push_back(item[name]);
    return values;
}

// Three items; item 1's launcher (pid 408, 0.05 to 1.0 s) leaves its
// installer (pid 412) running with a matching window from 2.3 s; installseq
// is ended at `end`, before the run comes to item 2.
struct EarlyEnd {
    const char* name;
    double launcherEnd;   // when item 1's own process ends
    double installerEnd;  // when its installer ends (after installseq, within installtrace's wait)
    double end;           // installseq's end
    unsigned exitCode;
    json outcome;         // item 1's follow-up
    const char* doing;    // what the warning says the run was doing then
};

TEST(EarlyEnd, LaterItemsAreNotReachedAndNothingIsCountedAfterIt) {
    const EarlyEnd cases[] = {
        // An item whose own process ends installseq: it has not even begun its follow-up.
        {"in the item's own process, code 0", 40.0, 41.0, 20.0, 0, nullptr, "its own process pid 408"},
        {"in the item's own process, code 1", 40.0, 41.0, 20.0, 1, nullptr, "its own process pid 408"},
        // 19 s into its searches, killed by another program.
        {"while searching, code 0", 1.0, 1.2, 20.0, 0, nullptr, "searching for its installer window"},
        {"while searching, code 1", 1.0, 1.2, 20.0, 1, nullptr, "searching for its installer window"},
        // Waiting for the installer, which ends installseq and goes on a little.
        {"while waiting for the installer, code 0", 1.0, 25.0, 20.0, 0, "followed",
         "waiting for its installer pid 412"},
        {"in the pause", 1.0, 9.0, 12.0, 0, "followed", "in its pause of 5 s"},
    };
    for (const EarlyEnd& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBuilder trace(InstallListText({{"C:\\setup\\acme.exe /s", "acme", 5},
                                            {"C:\\b\\b.exe", "beta", 0},
                                            {"C:\\c\\c.exe", "gamma", 0}}));
        trace.Watch("job").SoftwareWatch(0.002).Sequencer(0.03, 400);
        trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
        trace.Start(0.05, 408, 400, "C:\\setup\\acme.exe").End(c.launcherEnd, 408);
        trace.Start(0.5, 412, 408, "C:\\setup\\installer.exe").End(c.installerEnd, 412);
        if (c.installerEnd > 2.3)
            trace.Window(2.3, "0x100", "InstallShield_Win", "Acme Setup", 412).Gone(c.installerEnd - 0.05, "0x100");
        trace.SequencerEnd(c.end, 400, c.exitCode);
        trace.TraceEnd(trace.Latest() + 0.01);
        const Made made = Make(trace.Text());
        ASSERT_TRUE(made.ok) << made.error;
        const json& report = made.report;
        EXPECT_EQ(Field(report, "started"), (std::vector<json>{true, nullptr, nullptr}));
        EXPECT_EQ(Field(report, "verdict")[1], "not-reached");
        EXPECT_EQ(Field(report, "verdict")[2], "not-reached");
        EXPECT_EQ(report["items"][0]["follow_up"]["outcome"], c.outcome);
        EXPECT_TRUE(WarningsOf(report, "start-failed").empty());
        const auto early = WarningsOf(report, "sequencer-ended-early");
        ASSERT_EQ(early.size(), 1u);
        EXPECT_EQ(early[0].first, 1);
        EXPECT_NE(early[0].second.find(c.doing), std::string::npos) << early[0].second;
        EXPECT_NE(early[0].second.find("items 2 to 3 were not reached"), std::string::npos) << early[0].second;
        EXPECT_NE(made.reports.text.find("installseq ENDED EARLY"), std::string::npos);
        // The time adds up to installseq's wall time, nothing after its end.
        const json& totals = report["totals"];
        EXPECT_NEAR(totals["wall_seconds"].get<double>(), c.end - 0.03, 0.002);
        EXPECT_NEAR(totals["installers_seconds"].get<double>() + totals["vain_search_seconds"].get<double>() +
                        totals["pause_seconds"].get<double>() + totals["other_seconds"].get<double>(),
                    totals["wall_seconds"].get<double>(), 0.002);
        std::smatch share;
        std::string html = made.reports.html;
        for (std::regex percent("<td>([0-9]+) %</td>"); std::regex_search(html, share, percent);
             html = share.suffix())
            EXPECT_LE(std::stoi(share[1]), 100);
        // Nothing says the installer of a follow-up that never happened was followed.
        if (c.outcome.is_null()) {
            EXPECT_EQ(made.reports.text.find("followed: found"), std::string::npos) << made.reports.text;
        }
    }
}

// installseq ends with 0 right after its last item when the last import
// cannot start: that is no early end, and the items at the end that could
// not start are not-started.
TEST(EarlyEnd, AnImportThatCouldNotStartIsNoEarlyEnd) {
    TraceBuilder trace(InstallListText({{"C:\\a\\a.exe", "alpha", 0}, {"C:\\b\\missing.exe", "beta", 0}}));
    trace.Watch("job").SoftwareWatch(0.002).Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    trace.Start(0.05, 408, 400, "C:\\a\\a.exe").End(1.0, 408);
    trace.Start(0.5, 412, 408, "C:\\a\\installer.exe").End(6.0, 412);
    trace.Window(1.2, "0x100", "InstallShield_Win", "Alpha Setup", 412).Gone(5.95, "0x100");
    trace.SequencerEnd(6.02, 400).TraceEnd(6.05);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_TRUE(WarningsOf(made.report, "sequencer-ended-early").empty());
    EXPECT_EQ(Field(made.report, "verdict"), (std::vector<json>{"nothing-registered", "not-started"}));
    EXPECT_EQ(made.report["items"][0]["follow_up"]["outcome"], "followed");
}

// ---- exit codes that were due ----

TEST(ExitCodes, OneThatWasDueAndNeverCameIsSaid) {
    TraceBuilder trace(InstallListText({{"C:\\a\\a.exe", "alpha", 0}, {"C:\\b\\b.exe", "beta", 0}}));
    trace.Watch("job").SoftwareWatch(0.002).Sequencer(0.03, 400);
    trace.Start(0.04, 404, 400, "C:\\windows\\regedit.exe").End(0.3, 404);
    // Item 1: a helper that starts the installer outside the job and exits
    // at once; the installer is found through its window, and its end seen,
    // but its exit code (1603, as it happens) could not be read.
    trace.Start(0.05, 408, 400, "C:\\a\\a.exe").End(0.4, 408);
    trace.Start(0.1, 412, 408, "C:\\a\\helper.exe").End(0.15, 412);
    trace.Window(0.6, "0x100", "InstallShield_Win", "Alpha Setup", 416).Gone(8.9, "0x100");
    trace.Start(0.6, 416, 412, "C:\\a\\installer.exe", true).End(9.0, 416, std::nullopt);
    // Item 2: its installer outlives installseq, which its follow-up never
    // caught (another class of window), and ends within installtrace's wait.
    trace.Start(9.02, 420, 400, "C:\\b\\b.exe").End(9.5, 420);
    trace.Start(9.1, 424, 420, "C:\\b\\installer.exe").End(80.0, 424, 1603);
    trace.Start(70.0, 430, 400, "C:\\windows\\regedit.exe").End(70.3, 430);
    trace.SequencerEnd(70.01, 400).TraceEnd(80.01);
    const Made made = Make(trace.Text());
    ASSERT_TRUE(made.ok) << made.error;
    const auto unknown = WarningsOf(made.report, "exit-code-unknown");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].first, 1);
    EXPECT_NE(unknown[0].second.find("the exit code of its installer pid 416 (installer.exe) is not known: the "
                                     "process could not be opened to read it, so whether it failed cannot tell"),
              std::string::npos)
        << unknown[0].second;
    EXPECT_EQ(made.report["items"][0]["follow_up"]["installer_pid"], 416);
    EXPECT_EQ(made.report["items"][0]["verdict"], "nothing-registered");
    const auto outlived = WarningsOf(made.report, "outlived-sequencer");
    ASSERT_EQ(outlived.size(), 1u);
    EXPECT_EQ(outlived[0].first, 2);
    EXPECT_NE(outlived[0].second.find("pid 424 (installer.exe) was still running when installseq ended at "
                                      "70.01 s; it ended at 80.00 s with exit code 1603"),
              std::string::npos)
        << outlived[0].second;
    EXPECT_EQ(made.report["items"][1]["verdict"], "failed");
}

}  // namespace
