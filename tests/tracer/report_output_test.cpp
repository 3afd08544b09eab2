// The three reports of the sample run: report.json in exactly its shape, the
// time accounted for, and an HTML page that stands alone and shows whatever a
// trace holds as text, never as markup.
#include <gtest/gtest.h>

#include <regex>

#include "trace_builder.h"

namespace {

using namespace tracetest;

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

using Names = std::vector<std::string>;

TEST(ReportJson, HasExactlyItsShape) {
    const Made made = Make(SampleTrace());
    ASSERT_TRUE(made.ok) << made.error;
    // Parsed keeping the order the keys are written in.
    const auto report = nlohmann::ordered_json::parse(made.reports.json);
    EXPECT_EQ(Keys(report), (Names{"complete", "wall_seconds", "sequencer_exit_code", "language_key",
                                   "section", "imports", "items", "totals", "restart_pending",
                                   "software_watched", "software_outside_items", "warnings"}));
    ASSERT_EQ(report["imports"].size(), 2u);
    for (const auto& import : report["imports"])
        EXPECT_EQ(Keys(import), (Names{"command_line", "start", "end", "exit_code"}));
    EXPECT_EQ(report["imports"][0]["command_line"], "regedit /s c:\\sysprep\\sys_hide.reg");
    EXPECT_EQ(report["imports"][1]["command_line"], "regedit /s c:\\sysprep\\arunonce.reg");
    ASSERT_EQ(report["items"].size(), 3u);
    for (const auto& item : report["items"]) {
        EXPECT_EQ(Keys(item), (Names{"number", "path", "title", "time", "started", "pid", "start", "end",
                                     "exit_code", "follow_up", "pause_seconds", "seconds", "windows",
                                     "verdict", "software", "exit_meaning", "installer_exit_meaning",
                                     "dialogs", "installwait"}));
        EXPECT_EQ(Keys(item["software"]), (Names{"added", "changed", "removed"}));
        EXPECT_EQ(Keys(item["follow_up"]),
                  (Names{"outcome", "search_seconds", "window_title", "installer_pid", "installer_end",
                         "installer_exit_code", "candidates"}));
        for (const auto& window : item["windows"])
            EXPECT_EQ(Keys(window), (Names{"class", "title", "pid", "first", "last"}));
    }
    EXPECT_EQ(Keys(report["totals"]), (Names{"wall_seconds", "installers_seconds", "vain_search_seconds",
                                             "pause_seconds", "other_seconds"}));
}

TEST(ReportJson, TheSampleRunItemByItem) {
    const Made made = Make(SampleTrace());
    ASSERT_TRUE(made.ok) << made.error;
    const json& report = made.report;
    EXPECT_TRUE(report["complete"]);
    EXPECT_EQ(report["sequencer_exit_code"], 0);
    EXPECT_EQ(report["language_key"], "0409");
    EXPECT_EQ(report["section"], "ENUPath");
    EXPECT_TRUE(report["warnings"].empty());
    const struct {
        unsigned pid, installer;
        const char* window;
        double search, pause;
    } expected[] = {{1036, 1048, "Acme Reader 9 - InstallShield Wizard", 0.5, 2},
                    {1060, 1072, "Acme Tools Setup", 2.5, 0},
                    {1084, 1096, "Acme Fonts Setup", 0.5, 1}};
    for (size_t i = 0; i < 3; ++i) {
        const json& item = report["items"][i];
        SCOPED_TRACE("item " + std::to_string(i + 1));
        EXPECT_EQ(item["number"], i + 1);
        EXPECT_EQ(item["started"], true);
        EXPECT_EQ(item["pid"], expected[i].pid);
        EXPECT_EQ(item["exit_code"], 0);
        EXPECT_EQ(item["follow_up"]["outcome"], "followed");
        EXPECT_EQ(item["follow_up"]["window_title"], expected[i].window);
        EXPECT_EQ(item["follow_up"]["installer_pid"], expected[i].installer);
        EXPECT_EQ(item["follow_up"]["installer_exit_code"], 0);
        EXPECT_EQ(item["follow_up"]["search_seconds"], expected[i].search);
        EXPECT_EQ(item["pause_seconds"], expected[i].pause);
        ASSERT_EQ(item["windows"].size(), 1u);
        EXPECT_EQ(item["windows"][0]["title"], expected[i].window);
    }
    // Item 1 runs from its start to the start of item 2.
    EXPECT_EQ(report["items"][0]["seconds"], 6.11);
    const json& totals = report["totals"];
    EXPECT_EQ(totals["wall_seconds"], report["wall_seconds"]);
    EXPECT_NEAR(totals["installers_seconds"].get<double>() + totals["vain_search_seconds"].get<double>() +
                    totals["pause_seconds"].get<double>() + totals["other_seconds"].get<double>(),
                totals["wall_seconds"].get<double>(), 0.002);
    EXPECT_EQ(totals["pause_seconds"], 3);
}

// Traces that installtrace.exe wrote under Wine: the sample, and a list with
// an item that cannot start, a Title with an upper-case letter, a batch file
// that ends with code 3 and an installer that left the job.
TEST(ReportJson, TracesWrittenUnderWine) {
    const struct {
        const char* file;
        std::vector<json> started, outcome, pid, installer;
        std::vector<std::string> warnings;
    } cases[] = {
        {"wine_sample_run.jsonl", {true, true, true}, {"followed", "followed", "followed"},
         {240, 256, 272}, {248, 264, 280}, {}},
        {"wine_mixed_run.jsonl", {true, false, true, true}, {"followed", "none", "gave-up", "followed"},
         {292, nullptr, 308, 324}, {300, nullptr, nullptr, 340},
         {"start-failed", "vain-search", "exit-code"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Made made = Make(SlurpFile(std::string(TRACE_DATA) + "/" + c.file));
        ASSERT_TRUE(made.ok) << made.error;
        EXPECT_TRUE(made.report["complete"]);
        const json& items = made.report["items"];
        ASSERT_EQ(items.size(), c.started.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            EXPECT_EQ(items[i]["started"], c.started[i]);
            EXPECT_EQ(items[i]["follow_up"]["outcome"], c.outcome[i]);
            EXPECT_EQ(items[i]["pid"], c.pid[i]);
            EXPECT_EQ(items[i]["follow_up"]["installer_pid"], c.installer[i]);
        }
        std::vector<std::string> codes;
        for (const json& warning : made.report["warnings"]) codes.push_back(warning["code"]);
        EXPECT_EQ(codes, c.warnings);
    }
}

TEST(ReportText, SaysWhatEachItemDid) {
    const Made made = Make(SampleTrace());
    ASSERT_TRUE(made.ok) << made.error;
    const std::string& text = made.reports.text;
    for (const char* expected :
         {"complete: the run was traced to its end", "section [ENUPath], 3 items",
          // No installed programs watched in this older trace: the verdict cannot tell.
          "item 2  unverified, 5.60 s in all",
          "verdict         unverified: no failing exit code; whether it installed anything cannot tell",
          "followed: found \"Acme Tools Setup\" after 2.50 s of searching; waited for pid 1072",
          "warnings\n  none", "vain searches         0.00 s"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// A run whose titles, paths and classes carry markup, quotes, bytes above 127
// and control characters.
std::string HostileTrace() {
    const std::string path = "C:\\x\\<b>&setup.exe \"/q\"";
    const std::string title = "<script>alert('x')</script>";
    TraceBuilder trace(InstallListText({{path, title, 0}}));
    trace.Watch("job").Sequencer(0.03, 400);
    trace.Start(0.05, 408, 400, "C:\\x\\<b>&setup.exe").End(1.0, 408, 1);
    trace.Window(2.0, "0x1", "InstallShield_Win", "\x1b[2J\xe9\x80<img src=x onerror=alert(1)>", 408);
    trace.Window(2.0, "0x2", "<svg onload=alert(1)>", "\"quoted\" & 'single'", 408);
    // C1 controls on a terminal that reads Latin-1: 0x9B begins a control
    // sequence as ESC [ does, 0x85 ends the line.
    trace.Window(2.5, "0x3", "#32770", "Acme\x9b" "2J\x85" "done", 408);
    return trace.Text();
}

TEST(ReportHtml, StandsAloneAndEscapesWhatTheTraceHolds) {
    const Made made = Make(HostileTrace());
    ASSERT_TRUE(made.ok) << made.error;
    const std::string& html = made.reports.html;
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    // Nothing runs and nothing is fetched: no script, no event handler, no
    // address to load (only links within the page).
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<svg onload"), std::string::npos);
    EXPECT_FALSE(std::regex_search(html, std::regex("<[^>]*\\son[a-z]+=")));
    EXPECT_FALSE(std::regex_search(html, std::regex("<[^>]*\\s(src|href)=\"[^#]")));
    EXPECT_EQ(html.find("@import"), std::string::npos);
    EXPECT_EQ(html.find("url(http"), std::string::npos);
    // The text shows as text: markup escaped, the ANSI bytes as characters,
    // control characters visible.
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;&amp;setup.exe &quot;/q&quot;"), std::string::npos);
    EXPECT_NE(html.find("\\x1B[2J&#xE9;&#x20AC;&lt;img"), std::string::npos);
    EXPECT_NE(html.find("&quot;quoted&quot; &amp; &#39;single&#39;"), std::string::npos);
    // Every byte of the page is ASCII, so no code page can garble it.
    for (unsigned char c : html) ASSERT_LT(c, 0x80);
    // The text report keeps the bytes but not the terminal's control
    // characters, C0 or C1.
    for (unsigned char c : made.reports.text) ASSERT_TRUE(c >= 0xA0 || (c >= 0x20 && c < 0x7F) || c == '\n') << int(c);
    EXPECT_NE(made.reports.text.find("\\x1B[2J\xe9\\x80"), std::string::npos);
    EXPECT_NE(made.reports.text.find("Acme\\x9B2J\\x85done"), std::string::npos);
}

TEST(ReportHtml, TheTimelineHasARowPerItemWithDetailsOnHover) {
    const Made made = Make(SampleTrace());
    ASSERT_TRUE(made.ok) << made.error;
    const std::string& html = made.reports.html;
    const size_t svg = html.find("<svg");
    ASSERT_NE(svg, std::string::npos);
    for (const char* row : {"&quot;acme reader&quot;", "&quot;acme tools&quot;", "&quot;acme fonts&quot;",
                            "sys_hide.reg import", "arunonce.reg import"})
        EXPECT_NE(html.find(row, svg), std::string::npos) << row;
    // Bars with hover text: each item's own process, search, installer, pause.
    for (const char* bar : {"class=\"own\"", "class=\"search\"", "class=\"installer\"", "class=\"pause\""})
        EXPECT_NE(html.find(std::string("<rect ") + bar, svg), std::string::npos) << bar;
    EXPECT_NE(html.find("<title>item 2's own process: pid 1060 (fake_installer.exe)"), std::string::npos);
    EXPECT_NE(html.find("vain search (a minute lost)", svg), std::string::npos);
}

}  // namespace
