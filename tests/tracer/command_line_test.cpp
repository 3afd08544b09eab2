// build/host/installtrace --report as a user runs it: the files it writes and
// where, what it prints, its exit codes and its one-line errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/host_command.h"

namespace {

namespace fs = std::filesystem;

using RunResult = CommandResult;

std::string Slurp(const fs::path& path) { return SlurpFile(path.string()); }

// Each test gets its own fresh temporary folder with a copy of the sample trace at
// run/trace.jsonl, so tests can cut or overwrite the trace and look for reports without seeing
// another test's files.
class ReportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array;
        // on failure it returns null and the fatal assertion stops SetUp, so the test body does
        // not run.
        char pattern[] = "/tmp/installtrace_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "run");
        fs::copy_file(SAMPLE_TRACE, dir_ / "run" / "trace.jsonl");
    }
    // remove_all also deletes every report and scratch file a test wrote under the folder.
    void TearDown() override { fs::remove_all(dir_); }

    RunResult Run(const std::vector<std::string>& args) const {
        return RunCommand(INSTALLTRACE, args, dir_.string());
    }

    std::string Trace() const { return (dir_ / "run" / "trace.jsonl").string(); }

    fs::path dir_;
};

// The three files a successful report run writes, and a refused run must not leave in run/.
const char* const ReportFiles[] = {"report.txt", "report.json", "report.html"};

TEST_F(ReportCommand, WritesTheReportsBesideTheTraceAndPrintsTheText) {
    const RunResult run = Run({"--report", Trace()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* file : ReportFiles) EXPECT_TRUE(fs::is_regular_file(dir_ / "run" / file)) << file;
    // What the command prints must match report.txt byte for byte, not just contain parts of it.
    EXPECT_EQ(run.out, Slurp(dir_ / "run" / "report.txt"));
    EXPECT_NE(run.out.find("item 3  unverified"), std::string::npos);
    EXPECT_NE(Slurp(dir_ / "run" / "report.json").find("\"complete\": true"), std::string::npos);
}

TEST_F(ReportCommand, OutNamesTheFolderAndMakesIt) {
    const fs::path out = dir_ / "reports" / "june";
    const RunResult run = Run({"--report", Trace(), "--out", out.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* file : ReportFiles) {
        EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
        EXPECT_FALSE(fs::exists(dir_ / "run" / file)) << file;
    }
}

TEST_F(ReportCommand, ACutTraceStillGivesReports) {
    const std::string whole = Slurp(Trace());
    // The temporary stream truncates the trace and writes back only its first half, so the run
    // ends partway through; binary mode keeps the bytes as they were.
    std::ofstream(Trace(), std::ios::binary) << whole.substr(0, whole.size() / 2);
    const RunResult run = Run({"--report", Trace()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("INCOMPLETE"), std::string::npos);
    EXPECT_NE(Slurp(dir_ / "run" / "report.json").find("\"complete\": false"), std::string::npos);
}

TEST_F(ReportCommand, RefusesWhatIsNotATraceWithOneLineAndNoReports) {
    std::ofstream(dir_ / "run" / "notes.txt") << "{\"event\": \"trace-start\"\nsome notes\n";
    std::ofstream(dir_ / "run" / "empty.jsonl");
    // Each case pairs the arguments with the message expected after the "installtrace: " prefix.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--report", (dir_ / "run" / "notes.txt").string()},
         (dir_ / "run" / "notes.txt").string() + ": line 1: not JSON, so not a trace"},
        {{"--report", (dir_ / "run" / "empty.jsonl").string()},
         (dir_ / "run" / "empty.jsonl").string() + ": line 1: the file is empty: not a trace"},
        {{"--report", (dir_ / "missing.jsonl").string()}, (dir_ / "missing.jsonl").string() + ": no such file"},
        {{"--report", dir_.string()}, dir_.string() + ": is a folder, not a trace"},
        // A device without end is read up to a bound, not for ever.
        {{"--report", "/dev/zero", "--out", (dir_ / "run").string()},
         "/dev/zero: holds more than 256 MiB, far more than a trace: not read"},
        {{"--report", Trace(), "--out", Trace()}, Trace() + " is not a folder"},
        {{"--report"}, "--report needs a value"},
        {{"--report", Trace(), "--report", Trace()}, "--report given twice"},
        {{"--report", Trace(), "--sequencer", "x.exe"}, "--report makes reports from a trace and runs nothing"},
        {{"--frobnicate"}, "unknown argument --frobnicate"},
        {{}, "this build only makes reports"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.exitCode, 2);
        // rfind with position 0 checks only the start of stderr, so the message must come first
        // but may be followed by more text.
        EXPECT_EQ(run.err.rfind("installtrace: " + c.error, 0), 0u) << run.err;
        // Exactly one newline in stderr keeps each error on a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // This check runs after all the cases, so it also covers the /dev/zero case, whose --out
    // points at run/.
    for (const char* file : ReportFiles) EXPECT_FALSE(fs::exists(dir_ / "run" / file)) << file;
}

TEST_F(ReportCommand, HelpTellsHowToMakeReports) {
    const RunResult run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("installtrace --report TRACE.jsonl [--out DIR]"), std::string::npos);
}

}  // namespace
