// installtrace over a run that searches a minute in vain: the installer window
// that never matched is in the trace, and the installer still running when
// installseq has ended is waited for, then recorded as left running.
#include <gtest/gtest.h>

#include "tracer_wine.h"

namespace {

TEST(TraceSlow, AVainSearchAndAnInstallerLeftRunning) {
    WinePrefix prefix;
    // Title has an upper-case letter: installseq folds only the window's title,
    // so it never matches and the search gives up after a minute. The
    // installer outlives installseq by far more than installtrace waits; it is
    // ended with the prefix, right after installtrace.
    PrepareTracedRun(prefix, EnglishList({{FakeInstaller("", "late", "Acme Late Setup", 0, 300000),
                                           "Acme late", 0}}));
    const TraceRunOutput run = RunInstalltrace(prefix, {"--out", "C:\\out"}, 200, false);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(prefix, "out/trace.jsonl");
    ASSERT_GE(trace.lines.size(), 4u);
    EXPECT_EQ(trace.lines.back()["event"], "trace-end");
    EXPECT_EQ(trace.lines.back()["complete"], true);

    const std::vector<LogEvent> log = prefix.Log();
    const long long sequencer = SequencerPid(trace);
    const Json sequencerEnd = EventFor(trace, "sequencer-end", sequencer);
    ASSERT_TRUE(sequencerEnd.is_object());
    // About a minute of searching after the launcher ended.
    const double searchSeconds =
        (TraceUs(sequencerEnd) - TraceUs(trace, Find(log, "launcher-end", "late"))) / 1e6;
    EXPECT_GE(searchSeconds, 60.0);
    EXPECT_LT(searchSeconds, 75.0);

    std::vector<Json> shown = EventsOf(trace, "window-shown");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["title"], "Acme Late Setup");
    const std::vector<Json> left = EventsOf(trace, "left-running");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["pid"], shown[0]["pid"]);
    EXPECT_EQ(FileNameIn(left[0]["image"]), "fake_installer.exe");
    // Left running after the whole wait, not before.
    const double waited = (TraceUs(left[0]) - TraceUs(sequencerEnd)) / 1e6;
    EXPECT_GE(waited, 30.0);
    EXPECT_LT(waited, 35.0);
    EXPECT_TRUE(EventFor(trace, "process-end", left[0]["pid"]).is_null());

    // The report: a minute searched in vain, with the window that was up and
    // why it did not match; the installer left running.
    const Json report = ReadReport(prefix, "out/report.json");
    ASSERT_TRUE(report.is_object());
    const Json& followUp = report["items"][0]["follow_up"];
    EXPECT_EQ(followUp["outcome"], "gave-up");
    ASSERT_EQ(followUp["candidates"].size(), 1u) << followUp;
    EXPECT_EQ(followUp["candidates"][0]["title"], "Acme Late Setup");
    EXPECT_NE(followUp["candidates"][0]["reason"].get<std::string>().find("upper-case"),
              std::string::npos);
    EXPECT_GE(report["totals"]["vain_search_seconds"].get<double>(), 59.5);
    EXPECT_EQ(WarningsOf(report), (std::vector<std::string>{"1 vain-search", "1 left-running"}));
}

}  // namespace
