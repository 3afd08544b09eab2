// installtrace --summary as a user runs it, over small fleets of traces made
// by the tests: what summary.json counts, summary.csv read back by a CSV
// reader, the escaping of machine names and dialog titles in summary.html,
// and the exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tracer/summary/fleet.h"

#include "tests/common/host_command.h"
#include "trace_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace tracetest;

// A run of three items that all go well, on the computer named.
std::string WellRun(const std::string& computer, unsigned failingExit = 0) {
    // Builds three items that end well: only item 1 leaves an installer with a matching window,
    // item 2 is the msiexec line whose own exit code is failingExit, and item 3 shows no window,
    // so it searches all 120 times in vain before the run goes on.
    std::vector<FakeItem> items(3);
    items[0].path = "C:\\sysprep\\acme.exe /s", items[0].title = "acme";
    items[1].path = "C:\\Windows\\System32\\msiexec.exe /i C:\\sysprep\\notes.msi /qn", items[1].title = "notes";
    items[2].path = "C:\\sysprep\\fonts.exe", items[2].title = "fonts";
    items[0].windowTitle = "Acme Setup";
    items[1].exitCode = failingExit;
    PlayedRun run = PlayRun(items);
    // With an empty name the trace has no computer field at all, which is how the traces of older
    // watchers look.
    if (!computer.empty()) run.trace.Header("computer", computer);
    run.trace.Header("windows", {{"version", "10.0.19045"}, {"product", "Windows 10 Pro"}});
    return run.trace.Text();
}

// The lines of text up to the first whose t is beyond at: a trace cut there.
std::string CutAt(const std::string& text, double at) {
    // Each kept line keeps its own '\n', so the result is still a trace of whole lines; the text
    // from Text() always ends in one.
    std::string kept;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\n', begin);
        const std::string line = text.substr(begin, end - begin + 1);
        // The first line (the header, t 0) is always kept, so even a very early cut leaves a trace
        // that has begun; the loop can stop at the first late line only because Text() sorts the
        // lines by t.
        if (begin > 0 && json::parse(line)["t"].get<double>() > at) break;
        kept += line;
        begin = end + 1;
    }
    return kept;
}

// An RFC 4180 reader, written apart from the writer: fields in quotes may hold
// commas, doubled quotes and line ends.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    // Starts with one row of one empty field; only CRLF ends a row, so a bare LF inside or outside
    // quotes stays in the field.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, "" stands for one quote; the second is skipped so it does not close
            // the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') rows.back().back() += '"', ++i;
            else if (c == '"') quoted = false;
            else rows.back().back() += c;
        } else if (c == '"') {
            // A quote opens quoting wherever it stands in a field, not only at its start.
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    // A trailing CRLF leaves a last row of one empty field, which is dropped: "a,b\r\n" gives
    // [["a","b"],[""]] and then [["a","b"]].
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

class Summary : public ::testing::Test {
public:
    // mkdtemp fills in the X's in place, so pattern then holds the folder it made; a failed ASSERT
    // here stops the test before its body.
    void SetUp() override {
        char pattern[] = "/tmp/installtrace_summary.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "fleet");
    }
    // Removes the fleet, the result and anything a test wrote beside them.
    void TearDown() override { fs::remove_all(dir_); }

    // A machine's folder at any depth below the fleet's, with its trace.
    void Machine(const std::string& folder, const std::string& trace) {
        fs::create_directories(dir_ / "fleet" / folder);
        // Written in binary so the trace's LF line ends reach the reader as they are.
        std::ofstream(dir_ / "fleet" / folder / "trace.jsonl", std::ios::binary) << trace;
    }
    CommandResult Run(std::vector<std::string> args = {}) {
        // With no arguments: a summary of the fleet folder into result, run with the temporary
        // folder as the working directory.
        if (args.empty()) args = {"--summary", (dir_ / "fleet").string(), "--out", (dir_ / "result").string()};
        return RunCommand(INSTALLTRACE, args, dir_.string());
    }
    // Throws if summary.json is missing or is not JSON, which fails the test.
    json Json() const { return json::parse(SlurpFile((dir_ / "result" / "summary.json").string())); }
    std::string Out(const std::string& name) const { return SlurpFile((dir_ / "result" / name).string()); }

    fs::path dir_;
};

struct FleetCase {
    const char* name;
    std::function<void(Summary&)> make;
    int exitCode;
    // Expected counts in summary.json; unreadable is compared with the length of its list of
    // unreadable traces.
    int machines, complete, cut, failed, unreadable;
    // How many different install lists the fleet's traces hold.
    size_t lists;
};

class Fleets : public Summary, public ::testing::WithParamInterface<FleetCase> {};

// The exit code is 0 when every machine went well (even over two lists) and 1 when any machine
// failed, was cut or could not be read.
const FleetCase FleetCases[] = {
    {"all_well",
     [](Summary& s) {
         for (const char* name : {"PC-01", "PC-02", "PC-03"}) s.Machine(std::string("lab/") + name, WellRun(name));
     },
     0, 3, 3, 0, 0, 0, 1},
    {"one_item_fails_on_some",
     [](Summary& s) {
         s.Machine("PC-01", WellRun("PC-01"));
         s.Machine("PC-02", WellRun("PC-02", 1603));
         // A trace several folders down is found like the others.
         s.Machine("deeper/still/PC-03", WellRun("PC-03", 1603));
     },
     1, 3, 3, 0, 2, 0, 1},
    {"cut_traces",
     [](Summary& s) {
         s.Machine("PC-01", WellRun("PC-01"));
         // Cut at 1.0 s, long before installseq's end, so this machine counts as cut and not as
         // complete.
         s.Machine("PC-02", CutAt(WellRun("PC-02"), 1.0));
     },
     1, 2, 1, 1, 0, 0, 1},
    {"a_trace_that_is_no_trace",
     [](Summary& s) {
         s.Machine("PC-01", WellRun("PC-01"));
         s.Machine("PC-02", "this is not a trace\n");
         // Text that is no trace and an empty file are both machines, and both unreadable.
         s.Machine("PC-03", "");
     },
     1, 3, 1, 0, 0, 2, 1},
    {"two_list_versions",
     [](Summary& s) {
         s.Machine("PC-01", WellRun("PC-01"));
         std::vector<FakeItem> items(2);
         items[0].path = "C:\\sysprep\\acme.exe /s", items[0].title = "acme", items[0].windowTitle = "Acme Setup";
         items[1].path = "C:\\sysprep\\viewer.exe", items[1].title = "v";
         // PC-02 ran a second list of two items, whose first item has the same command line as
         // PC-01's.
         PlayedRun other = PlayRun(items);
         other.trace.Header("computer", "PC-02");
         s.Machine("PC-02", other.trace.Text());
     },
     0, 2, 2, 0, 0, 0, 2},
};

TEST_P(Fleets, CountsAsTheTableSays) {
    const FleetCase& fleet = GetParam();
    fleet.make(*this);
    const CommandResult result = Run();
    EXPECT_EQ(result.exitCode, fleet.exitCode) << result.err;
    const json summary = Json();
    EXPECT_EQ(summary["machines"], fleet.machines);
    EXPECT_EQ(summary["complete"], fleet.complete);
    EXPECT_EQ(summary["cut"], fleet.cut);
    EXPECT_EQ(summary["failed"], fleet.failed);
    EXPECT_EQ(summary["unreadable"].size(), size_t(fleet.unreadable));
    EXPECT_EQ(summary["lists"].size(), fleet.lists);
    EXPECT_EQ(summary["per_machine"].size(), size_t(fleet.machines));
    // The three files are written in every case, and what the command prints is summary.txt
    // itself.
    for (const char* file : {"summary.txt", "summary.csv", "summary.html"}) EXPECT_FALSE(Out(file).empty()) << file;
    EXPECT_EQ(result.out, Out("summary.txt"));
    // The matrix has a cell for every item on every machine's row, also for
    // the items a machine met before a later one's list added some.
    const std::string html = Out("summary.html");
    // body + 8 skips "<tbody>" (7 characters) and the line break after it; the loop counts on each
    // row standing on a line of its own.
    const size_t body = html.find("<tbody>"), end = html.find("</tbody>");
    ASSERT_NE(body, std::string::npos);
    std::istringstream rows(html.substr(body + 8, end - body - 8));
    int rowCount = 0;
    for (std::string row; std::getline(rows, row); ++rowCount) {
        size_t cells = 0;
        // Counts each "<td", with or without attributes: 4 fixed cells plus one per item, and the
        // row count shows unreadable machines get a row too.
        for (size_t at = row.find("<td"); at != std::string::npos; at = row.find("<td", at + 1)) ++cells;
        EXPECT_EQ(cells, 4 + summary["items"].size()) << row;
    }
    EXPECT_EQ(rowCount, fleet.machines);
    // Nothing is left of the files as they were being written.
    for (const char* part : {"summary.csv.part", "summary.json.part", "summary.html.part",
                             "summary-machines.json.part", "summary-rows.html.part"})
        EXPECT_FALSE(fs::exists(dir_ / "result" / part)) << part;
    // Every machine that could be read links to a report.html that is there.
    for (const json& machine : summary["per_machine"]) {
        // An unreadable machine has no report to link to.
        if (machine["outcome"] == "unreadable") continue;
        ASSERT_TRUE(machine["report"].is_string()) << machine.dump();
        EXPECT_TRUE(fs::is_regular_file(dir_ / "result" / machine["report"].get<std::string>())) << machine.dump();
    }
}

// Each case runs as a test named by its case's name.
INSTANTIATE_TEST_SUITE_P(Summary, Fleets, ::testing::ValuesIn(FleetCases),
                         [](const ::testing::TestParamInfo<FleetCase>& info) { return std::string(info.param.name); });

TEST_F(Summary, TalliesEachItemByItsCommandLine) {
    Machine("PC-01", WellRun("PC-01"));
    Machine("PC-02", WellRun("PC-02", 1603));
    Machine("PC-03", WellRun("PC-03", 1603));
    ASSERT_EQ(Run().exitCode, 1);
    const json summary = Json();
    ASSERT_EQ(summary["items"].size(), 3u);
    // The second item is the msiexec line, failed with 1603 on PC-02 and PC-03.
    const json& msi = summary["items"][1];
    EXPECT_EQ(msi["command_line"], "C:\\Windows\\System32\\msiexec.exe /i C:\\sysprep\\notes.msi /qn");
    EXPECT_EQ(msi["machines"], 3);
    EXPECT_EQ(msi["failed"], 2);
    // Failures are grouped by exit code: one code, two machines.
    ASSERT_EQ(msi["failures"].size(), 1u);
    EXPECT_EQ(msi["failures"][0]["exit_code"], 1603);
    EXPECT_EQ(msi["failures"][0]["machines"], 2);
    EXPECT_NE(msi["failures"][0]["meaning"].get<std::string>().find("Windows Installer"), std::string::npos);
    // The third item searches its minute in vain on every machine.
    EXPECT_EQ(summary["items"][2]["vain_minute"], 3);
    // Each vain search lasts about a minute, so three machines give more than 3 × 59 s.
    EXPECT_GT(summary["vain_search_seconds"].get<double>(), 3 * 59.0);
    const json& seconds = summary["items"][0]["seconds"];
    // Item 1's installer keeps its window for 2 s and the run waits for it, so each of its times
    // is above 2 s.
    EXPECT_GT(seconds["median"].get<double>(), 2.0);
    EXPECT_LE(seconds["median"].get<double>(), seconds["p90"].get<double>());
    EXPECT_LE(seconds["p90"].get<double>(), seconds["max"].get<double>());
    // Each machine, by name, in one word.
    std::map<std::string, std::string> outcomes;
    for (const json& machine : summary["per_machine"]) outcomes[machine["computer"]] = machine["outcome"];
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{"PC-01", "ok"}, {"PC-02", "failed"}, {"PC-03", "failed"}}));
    // The second machine's worst item is item 2, because it failed.
    EXPECT_EQ(summary["per_machine"][1]["worst_item"]["item"], 2);
    EXPECT_EQ(summary["per_machine"][1]["worst_item"]["why"], "failed");
}

TEST_F(Summary, CsvReadsBackOneRowPerMachineAndItem) {
    Machine("PC-01", WellRun("PC-01"));
    Machine("PC-02", WellRun("PC \"two\", the second", 1603));
    Machine("PC-03", "not a trace\n");
    ASSERT_EQ(Run().exitCode, 1);
    const auto rows = ReadCsv(Out("summary.csv"));
    // A header, three items for each of the two readable machines, and one row for the unreadable
    // one.
    ASSERT_EQ(rows.size(), 1u + 3 + 3 + 1);
    const std::vector<std::string>& header = rows[0];
    for (const auto& row : rows) ASSERT_EQ(row.size(), header.size());
    const auto column = [&](const std::string& name) {
        return size_t(std::find(header.begin(), header.end(), name) - header.begin());
    };
    // A name with quotes and a comma comes back whole, so the writer's quoting matches RFC 4180.
    EXPECT_EQ(rows[5][column("computer")], "PC \"two\", the second");
    EXPECT_EQ(rows[5][column("item")], "2");
    EXPECT_EQ(rows[5][column("verdict")], "failed");
    EXPECT_EQ(rows[5][column("exit_code")], "1603");
    EXPECT_EQ(rows[5][column("command_line")], "C:\\Windows\\System32\\msiexec.exe /i C:\\sysprep\\notes.msi /qn");
    // Row 6 is PC-02's third item, the one that searched its minute in vain.
    EXPECT_EQ(rows[6][column("vain_minute")], "yes");
    EXPECT_EQ(rows[7][column("machine_outcome")], "unreadable");
    EXPECT_NE(rows[7][column("error")].find("not a trace"), std::string::npos);
}

TEST_F(Summary, HtmlEscapesMachineNamesAndDialogTitles) {
    std::vector<FakeItem> items(1);
    items[0].path = "C:\\sysprep\\acme.exe /s", items[0].title = "acme", items[0].windowTitle = "Acme Setup";
    PlayedRun run = PlayRun(items);
    // The computer name is set as a plain JSON string, so its UTF-8 bytes reach the summary as
    // they are.
    run.trace.Header("computer", "<script>alert(1)</script>&PC\xC3\xA9");
    // The item's process shows a dialog that waits (as its own pid 504).
    run.trace.Dialog(0.5, "0x500", 504, "Setup <b>\"Acme\"</b> & \xE9", {"Continue?"}, {"OK"}, 0.1);
    Machine("PC-01", run.trace.Text());
    Run();
    const std::string html = Out("summary.html");
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;PC\xC3\xA9"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("Setup &lt;b&gt;&quot;Acme&quot;&lt;/b&gt; &amp; &#xE9;"), std::string::npos);
    // The item's dialog is counted once in summary.json.
    EXPECT_EQ(Json()["items"][0]["dialog"], 1);
}

TEST_F(Summary, TracesWithoutTheMachineStayReadable) {
    std::vector<FakeItem> items(1);
    items[0].path = "C:\\sysprep\\acme.exe /s", items[0].title = "acme", items[0].windowTitle = "Acme Setup";
    PlayedRun run = PlayRun(items);
    // PlayRun writes no computer or windows field, so the folder path below the fleet stands in as
    // the machine's name.
    Machine("old/PC-09", run.trace.Text());
    ASSERT_EQ(Run().exitCode, 0);
    const json machine = Json()["per_machine"][0];
    EXPECT_EQ(machine["computer"], "old/PC-09");
    EXPECT_EQ(machine["computer_named"], false);
    EXPECT_TRUE(machine["windows"].is_null());
}

TEST_F(Summary, LinksAReportBesideTheTraceAndWritesNoneIntoTheMachinesFolder) {
    Machine("PC-01", WellRun("PC-01"));
    Machine("PC-02", WellRun("PC-02"));
    // A report.html already beside the trace belongs to the run and must be linked, not
    // overwritten.
    std::ofstream(dir_ / "fleet" / "PC-01" / "report.html") << "the run's own";
    ASSERT_EQ(Run().exitCode, 0);
    const json summary = Json();
    // Links are relative to the result folder: one back into the fleet, one to a report made under
    // reports.
    EXPECT_EQ(summary["per_machine"][0]["report"], "../fleet/PC-01/report.html");
    EXPECT_EQ(summary["per_machine"][1]["report"], "reports/PC-02/report.html");
    EXPECT_EQ(SlurpFile((dir_ / "fleet" / "PC-01" / "report.html").string()), "the run's own");
    EXPECT_FALSE(fs::exists(dir_ / "fleet" / "PC-02" / "report.html"));
}

// Median and 90th percentile (nearest rank) of an item's times.
TEST(SummaryQuantiles, MedianP90AndWorst) {
    struct Case {
        std::vector<float> seconds;
        double median, p90, max;
    };
    // Nearest rank takes the ceil(0.9 × n)-th value in order: {4, 2} has median 3 (mean of the
    // middle two) and p90 at rank 2, 4; ten values give rank 9, value 9; eleven give rank 10,
    // value 10.
    const Case cases[] = {
        {{7}, 7, 7, 7},
        {{4, 2}, 3, 4, 4},
        {{3, 1, 2}, 2, 3, 3},
        {{10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, 5.5, 9, 10},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100}, 6, 10, 100},
    };
    for (const Case& test : cases) {
        const std::optional<Quantiles> q = QuantilesOf(test.seconds);
        ASSERT_TRUE(q);
        EXPECT_DOUBLE_EQ(q->median, test.median) << test.seconds.size();
        EXPECT_DOUBLE_EQ(q->p90, test.p90) << test.seconds.size();
        EXPECT_DOUBLE_EQ(q->max, test.max) << test.seconds.size();
    }
    // An item with no times has no quantiles.
    EXPECT_FALSE(QuantilesOf({}));
}

TEST_F(Summary, ATraceFoundTwiceCountsOnce) {
    Machine("site/PC-01", WellRun("PC-01"));
    Machine("site/PC-02", WellRun("PC-02", 1603));
    const std::string fleet = (dir_ / "fleet").string();
    // The fleet given twice and its own subfolder reach the same two traces; each must count once.
    ASSERT_EQ(Run({"--summary", fleet, fleet + "/site", fleet, "--out", (dir_ / "result").string()}).exitCode, 1);
    const json summary = Json();
    EXPECT_EQ(summary["machines"], 2);
    EXPECT_EQ(summary["items"][1]["failed"], 1);
    EXPECT_EQ(summary["per_machine"].size(), 2u);
}

TEST_F(Summary, EachMachinesReportNamesItsComputerAndWindows) {
    // Angle brackets stay as they are in report.txt and report.json and are escaped only in
    // report.html.
    Machine("PC-01", WellRun("<PC-01>"));
    ASSERT_EQ(Run().exitCode, 0);
    EXPECT_NE(Out("reports/PC-01/report.txt").find("\n  machine         <PC-01>, Windows 10 Pro 10.0.19045\n"),
              std::string::npos)
        << Out("reports/PC-01/report.txt");
    const json report = json::parse(Out("reports/PC-01/report.json"));
    EXPECT_EQ(report["computer"], "<PC-01>");
    EXPECT_EQ(report["windows"], (json{{"version", "10.0.19045"}, {"product", "Windows 10 Pro"}}));
    EXPECT_NE(Out("reports/PC-01/report.html").find("<b>&lt;PC-01&gt;</b>, Windows 10 Pro 10.0.19045"),
              std::string::npos);
}

TEST_F(Summary, BadUse) {
    // Bad use ends with 2: no folder, a missing one, one with no trace, or the same folder twice
    // without --out.
    EXPECT_EQ(Run({"--summary"}).exitCode, 2);
    const CommandResult missing = Run({"--summary", (dir_ / "nowhere").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no such folder"), std::string::npos);
    const CommandResult empty = Run({"--summary", (dir_ / "fleet").string()});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("no trace.jsonl"), std::string::npos);
    Machine("PC-01", WellRun("PC-01"));
    EXPECT_EQ(Run({"--summary", (dir_ / "fleet").string(), (dir_ / "fleet").string()}).exitCode, 2);
    // --report does not go with --summary.
    EXPECT_EQ(Run({"--summary", (dir_ / "fleet").string(), "--report", "x"}).exitCode, 2);
    // Not a folder; an output folder that cannot be made.
    const CommandResult file = Run({"--summary", (dir_ / "fleet" / "PC-01" / "trace.jsonl").string()});
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_NE(file.err.find("not a folder"), std::string::npos) << file.err;
    // A path below a file cannot be made; the error begins with that path.
    const std::string blocked = (dir_ / "fleet" / "PC-01" / "trace.jsonl" / "out").string();
    const CommandResult out = Run({"--summary", (dir_ / "fleet").string(), "--out", blocked});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.err.find(blocked + ": "), std::string::npos) << out.err;
    // Without --out, the one folder given.
    EXPECT_EQ(Run({"--summary", (dir_ / "fleet").string()}).exitCode, 0);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "fleet" / "summary.json"));
}

}  // namespace
